/*
 * Paints a plus from two filled bars, and wraps it in a fixed-size widget that is hidden from
 * assistive tools.
 */
#include "design/CornerPlus.h"

#include "design/TamsoAccessibility.h"
#include "design/TamsoPalette.h"

#include <QPainter>

void paintCornerPlus(QPainter& painter, const QRectF& square)
{
    const QPointF centre = square.center();
    // Half a point either side of the centre: in the widget's 13-point square the centre is 6.5,
    // so each bar covers 6 to 7.
    painter.fillRect(QRectF(square.left(), centre.y() - 0.5, square.width(), 1), TamsoPalette::plusInk());
    painter.fillRect(QRectF(centre.x() - 0.5, square.top(), 1, square.height()), TamsoPalette::plusInk());
}

CornerPlus::CornerPlus(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(side, side);
    hideFromAssistiveTools(*this);
}

void CornerPlus::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCornerPlus(painter, QRectF(0, 0, side, side));
}
