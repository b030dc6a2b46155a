/*
 * Keeps one painted layer as an image and repaints it through the caller's callback only when an
 * input it was made from differs. There is a single slot, so alternating between two keys repaints
 * each time.
 */
#include "overlay/LayerCache.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

void LayerCache::draw(QPainter& painter, const QRectF& rect, qreal margin, int key, const Paint& paint)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    if (m_image.isNull() || rect.size() != m_size || margin != m_margin || ratio != m_ratio || key != m_key) {
        const QSizeF points = rect.size() + QSizeF(2 * margin, 2 * margin);
        // Rounded up so no partial pixel is cut off: 100.5 points at ratio 1.5 make 150.75, hence
        // 151 pixels.
        m_image = QImage(QSize(int(std::ceil(points.width() * ratio)), int(std::ceil(points.height() * ratio))),
                         QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        QPainter layer(&m_image);
        layer.setRenderHints(painter.renderHints());
        paint(layer, QRectF(QPointF(margin, margin), rect.size()));
        m_size = rect.size();
        m_margin = margin;
        m_ratio = ratio;
        m_key = key;
    }
    painter.drawImage(rect.topLeft() - QPointF(margin, margin), m_image);
}
