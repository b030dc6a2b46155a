/*
 * Outlines a square with a hairline in a fixed-size widget that lets mouse events through; a size
 * that is not finite and positive becomes 0.
 */
#include "design/TamsoEmptyMark.h"

#include "design/ControlPainters.h"
#include "design/TamsoAccessibility.h"
#include "design/TamsoPalette.h"

#include <QPainter>

#include <cmath>

TamsoEmptyMark::TamsoEmptyMark(qreal size, QWidget* parent)
    : QWidget(parent)
    , m_size(std::isfinite(size) && size > 0 ? size : 0)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAssistiveTools(*this);
}

QSize TamsoEmptyMark::sizeHint() const
{
    // Rounded up so a fractional square fits: 15.5 asks for 16.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void TamsoEmptyMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintHairline(painter, QRectF(0, 0, m_size, m_size), TamsoPalette::alpha20());
}
