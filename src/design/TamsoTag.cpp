/*
 * Shows a fixed-size label whose text, fill and edge all take their colour from one tint.
 */
#include "design/TamsoTag.h"

#include "design/ControlPainters.h"
#include "design/TamsoType.h"

#include <QPainter>

TamsoTag::TamsoTag(const QString& text, const QColor& tint, QWidget* parent)
    : QLabel(text.toUpper(), parent)
    , m_tint(tint)
{
    applyTrackedFace(*this, TamsoType::mono(9), 0.4, tint);
    setContentsMargins(6, 3, 6, 3);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TamsoTag::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLabel opens its own on the same widget; the
        // text then lands on top of the wash.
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
