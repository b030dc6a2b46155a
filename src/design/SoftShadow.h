#pragma once

#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

class QPainter;

// The blurred shadow of a rounded rectangle. A radius means what the design's
// shadows mean by it: a Gaussian of σ = radius / 2, so the shadow reaches
// `radius` beyond its shape. Beyond 2σ even a full-strength shadow keeps less
// than 2.3 % of its alpha, and the design's 5 % shadows round to nothing, so the
// blur stops there and its reach is exact.
class SoftShadow
{
public:
    SoftShadow() = delete;

    // How far a shadow of `radius` moved by `offset` reaches beyond its shape
    // on each side; none on a side the offset moves it away from by more.
    static QMarginsF reach(qreal radius, const QPointF& offset);

    // Paints the shadow of `rect` with corners of `cornerRadius`, moved by
    // `offset`. The caller leaves room for its reach.
    static void paint(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& colour, qreal radius,
                      const QPointF& offset);

    // The blurred shape at `devicePixelRatio`, tinted with `colour`; the shape
    // sits `padding(radius, devicePixelRatio)` device pixels in from each edge.
    // Kept for later draws of the same size.
    static QImage image(const QSizeF& size, qreal cornerRadius, qreal radius, const QColor& colour,
                        qreal devicePixelRatio);
    static int padding(qreal radius, qreal devicePixelRatio);
};
