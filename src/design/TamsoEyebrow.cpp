/*
 * Styles a label once, at construction. The text is upper-cased only there, so a later setText
 * shows its text as given.
 */
#include "design/TamsoEyebrow.h"

#include "design/ControlPainters.h"
#include "design/TamsoType.h"

TamsoEyebrow::TamsoEyebrow(const QString& text, const QColor& tint, QWidget* parent)
    : QLabel(text.toUpper(), parent)
{
    applyTrackedFace(*this, TamsoType::mono(10, QFont::DemiBold), 0.8, tint);
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
