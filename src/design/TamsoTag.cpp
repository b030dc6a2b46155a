#include "design/TamsoTag.h"

#include "design/ControlPainters.h"
#include "design/TamsoType.h"

#include <QPainter>

TamsoTag::TamsoTag(const QString& text, const QColor& tint, QWidget* parent)
    : QLabel(text.toUpper(), parent)
    , m_tint(tint)
{
    QFont font = TamsoType::mono(9);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, tint);
    setPalette(colours);
    setContentsMargins(6, 3, 6, 3);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TamsoTag::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        QColor wash = m_tint;
        wash.setAlphaF(float(m_tint.alphaF() * 0.07));
        painter.fillRect(rect(), wash);
        QColor edge = m_tint;
        edge.setAlphaF(float(m_tint.alphaF() * 0.16));
        paintHairline(painter, rect(), edge);
    }
    QLabel::paintEvent(event);
}
