#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <functional>

// Where `paint` puts any alpha when given room around a widget of `size`, in
// the widget's coordinates: what falls outside the widget's rect the widget
// itself would have cut off.
inline QRect paintedBounds(const QSize& size, const std::function<void(QPainter&)>& paint)
{
    constexpr int room = 10;
    QImage canvas(size + QSize(2 * room, 2 * room), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(room, room);
        paint(painter);
    }
    QRect bounds;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(canvas.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds.translated(-room, -room);
}
