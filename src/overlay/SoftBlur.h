#pragma once

#include <QImage>
#include <QSizeF>

#include <functional>

class QPainter;

// Blurred images of small shapes, made once and drawn as often as needed:
// blurring while painting would cost every frame.
namespace SoftBlur {

// `draw` paints the shape into the given rectangle of `shapeSize`; the result
// is that shape blurred by `radius` points, with room for the blur on every
// side (3 × radius), at `pixelRatio` pixels a point, the shape centred.
QImage blurredShape(QSizeF shapeSize, double radius, qreal pixelRatio,
                    const std::function<void(QPainter&, QRectF)>& draw);

} // namespace SoftBlur
