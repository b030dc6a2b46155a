/*
 * Strokes a chevron through three points laid out on a grid 12 units wide. The widget passes its
 * own square and foreground colour to the free paintChevron, which takes its points from
 * strokePoints.
 */
#include "design/TamsoChevron.h"

#include "design/TamsoAccessibility.h"

#include <QPainter>
#include <QPainterPath>

void paintChevron(QPainter& painter, const QRectF& square, const QColor& colour)
{
    const QList<QPointF> points = TamsoChevron::strokePoints(square);
    QPainterPath path(points.at(0));
    path.lineTo(points.at(1));
    path.lineTo(points.at(2));
    // The width does not follow the square, so a larger chevron gets longer arms but no thicker
    // line.
    QPen pen(colour, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

TamsoChevron::TamsoChevron(qreal size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAssistiveTools(*this);
}

QList<QPointF> TamsoChevron::strokePoints(const QRectF& square)
{
    // Only the width sets the scale, so the shape keeps its proportions in a taller rectangle. At
    // width 24 the unit is 2 and the tip lies (16, 12) from the corner.
    const qreal unit = square.width() / 12.0;
    const QPointF origin = square.topLeft();
    return {origin + QPointF(4.5, 2.5) * unit, origin + QPointF(8, 6) * unit, origin + QPointF(4.5, 9.5) * unit};
}

QSize TamsoChevron::sizeHint() const
{
    const int side = qCeil(m_size);
    return {side, side};
}

void TamsoChevron::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintChevron(painter, QRectF(0, 0, m_size, m_size), palette().color(foregroundRole()));
}
