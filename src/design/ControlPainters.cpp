/*
 * Holds the drawing steps that controls share: a hairline, an offscreen layer, a group fade,
 * scaling about a point and label styling. The group fade paints into a layer and then draws that
 * as a single image.
 */
#include "design/ControlPainters.h"

#include <QImage>
#include <QLabel>
#include <QPaintDevice>
#include <QPainter>

void paintHairline(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    painter.save();
    QPen pen(colour, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so half a point of inset keeps the stroke inside: the left edge
    // at 0.5 covers 0 to 1.
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

QImage transparentLayer(const QSizeF& size, qreal devicePixelRatio)
{
    // Rounded up so that a fractional size is not cut off: 10.5 points at a ratio of 1.5 need
    // 15.75 pixels and get 16.
    QImage layer(QSize(qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised pixels.
    layer.fill(Qt::transparent);
    return layer;
}

void paintWithGroupOpacity(QPainter& painter, const QPaintDevice& device, qreal opacity,
                           const std::function<void(QPainter&)>& paint)
{
    if (opacity >= 1.0) {
        paint(painter);
        return;
    }
    QImage layer = transparentLayer(QSizeF(device.width(), device.height()), device.devicePixelRatioF());
    {
        // Only the render hints carry over; `paint` must set its own pen, brush and font. The
        // scope ends this painter before the layer is drawn.
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        paint(layerPainter);
    }
    painter.save();
    // Multiplied so that nested fades add up: 0.5 inside 0.8 draws at 0.4.
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

void scaleAround(QPainter& painter, const QPointF& centre, qreal scale)
{
    // The centre stays put: around 10 at scale 2, a point at 12 lands at 14. The transform remains
    // on the painter until the caller restores it.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

void applyTrackedFace(QLabel& label, QFont font, qreal tracking, const QColor& tint)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    label.setFont(font);
    QPalette colours = label.palette();
    colours.setColor(QPalette::WindowText, tint);
    label.setPalette(colours);
}
