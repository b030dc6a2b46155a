/*
 * Draws a shape into a transparent image with a margin on every side, then blurs the pixels with
 * box averages, alternating rows and columns three times. Each average works in place, one line at
 * a time, reading from a copy of that line.
 */
#include "overlay/SoftBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SoftBlur {

namespace {

// One pass of a running box average along rows (or columns) of premultiplied
// pixels; three passes come close to a Gaussian.
void boxPass(QImage& image, int radius, bool horizontal)
{
    const int length = horizontal ? image.width() : image.height();
    const int lines = horizontal ? image.height() : image.width();
    // The unblurred copy of the current line: results overwrite the image while the running sum
    // still has to subtract the old pixels.
    std::vector<QRgb> line(length);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        const auto pixel = [&](int i) -> QRgb& {
            return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? l : i))[horizontal ? i : l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = pixel(i);
        int sum[4] = {0, 0, 0, 0};
        const auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const QRgb p = line[i];
            sum[0] += sign * qRed(p);
            sum[1] += sign * qGreen(p);
            sum[2] += sign * qBlue(p);
            sum[3] += sign * qAlpha(p);
        };
        // Primes the sum for pixel 0, short of the window's right end, which the loop adds first.
        // With radius 2, pixels 0 and 1 go in here (-2 and -1 lie outside) and pixel 2 joins at i
        // = 0.
        for (int i = -radius; i < radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + radius, 1);
            // The divisor is the full window at the edges too, so what lies beyond the line counts
            // as transparent.
            pixel(i) = qRgba(sum[0] / window, sum[1] / window, sum[2] / window, sum[3] / window);
            add(i - radius, -1);
        }
    }
}

} // namespace

QImage blurredShape(QSizeF shapeSize, double radius, qreal pixelRatio,
                    const std::function<void(QPainter&, QRectF)>& draw)
{
    // With radius 4 and ratio 1.5, a shape 10 points wide gets 12 points on each side: 34 points,
    // or 51 pixels, and a box half-width of 3.
    const double margin = 3 * radius;
    const QSizeF points = shapeSize + QSizeF(2 * margin, 2 * margin);
    QImage image(QSize(int(std::ceil(points.width() * pixelRatio)), int(std::ceil(points.height() * pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the passes write to the image's pixels directly.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        draw(painter, QRectF(QPointF(margin, margin), shapeSize));
    }
    // A radius of r spreads a Gaussian of sigma r / 2; three boxes of this half-width match it.
    const int box = std::max(1, int(std::lround(radius / 2 * pixelRatio)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, box, true);
        boxPass(image, box, false);
    }
    return image;
}

} // namespace SoftBlur
