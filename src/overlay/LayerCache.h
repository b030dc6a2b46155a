#pragma once

#include <QImage>
#include <QRectF>

#include <functional>

class QPainter;

// One painted layer kept as an image: drawn again from the image as long as
// its size, pixel ratio and key stay the same, painted afresh when they
// change. For parts of a frame that do not move but are costly to paint, such
// as grain blended over a surface.
class LayerCache
{
public:
    using Paint = std::function<void(QPainter& painter, const QRectF& rect)>;

    // Draws the layer for `rect`; `paint` fills `rect` in the cached image, with
    // `margin` points of room around it for shadows.
    void draw(QPainter& painter, const QRectF& rect, qreal margin, int key, const Paint& paint);

private:
    QImage m_image;
    QSizeF m_size;
    qreal m_margin = -1;
    qreal m_ratio = 0;
    int m_key = 0;
};
