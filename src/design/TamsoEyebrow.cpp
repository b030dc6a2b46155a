#include "design/TamsoEyebrow.h"

#include "design/TamsoType.h"

TamsoEyebrow::TamsoEyebrow(const QString& text, const QColor& tint, QWidget* parent)
    : QLabel(text.toUpper(), parent)
{
    QFont font = TamsoType::mono(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, tint);
    setPalette(colours);
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
