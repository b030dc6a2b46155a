/*
 * Renders the blurred shadow of a rounded rectangle in memory and draws it where the shape will
 * sit. The paint method asks for a finished picture, which is looked up under a key of
 * quarter-pixel sizes and rendered on a miss: the shape is drawn as a coverage mask, blurred along
 * each axis and tinted. Rendering works in device pixels, while painting works in the painter's
 * own units and converts through the device pixel ratio. The margin around the shape is computed
 * both when rendering and when placing the picture, so the two formulas must change together.
 */
#include "design/SoftShadow.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sizes are kept to a quarter pixel, so a gliding shape reuses its images.
constexpr qreal quantum = 4;

// A value that is not finite becomes 0, and the clamp comes before the conversion, so the result
// stays between 0 and 4,000,000 and fits an int. For example 2.3 becomes 9, which stands for 2.25.
int quantised(qreal value)
{
    return std::isfinite(value) ? int(std::lround(std::clamp<qreal>(value, 0, 1e6) * quantum)) : 0;
}

struct ShadowKey
{
    int width;
    int height;
    int cornerRadius;
    int radius;
    QRgb colour;

    bool operator==(const ShadowKey&) const = default;
};

// QCache finds this overload through the key's namespace. Keys that compare equal must hash alike,
// so a new field belongs in the struct and here together.
size_t qHash(const ShadowKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.cornerRadius, key.radius, key.colour);
}

double normalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// The Gaussian's weight over each pixel, cut at the reach and scaled to sum to 1.
std::vector<double> blurKernel(double sigma, double reach)
{
    // A sigma of zero would divide by zero below; the single weight of 1 leaves the values as they
    // are.
    if (sigma <= 0)
        return {1.0};
    // The tiny subtraction keeps a whole reach from being rounded up by floating-point error. A
    // reach of 1 gives three weights; a reach of 1.25 gives five, of which the outer two are 0
    // because their pixels start at 1.5.
    const int half = int(std::ceil(reach - 1e-9));
    std::vector<double> weights;
    double total = 0;
    for (int k = -half; k <= half; ++k) {
        const double low = std::max(k - 0.5, -reach);
        const double high = std::min(k + 0.5, reach);
        const double weight = high > low ? normalCdf(high / sigma) - normalCdf(low / sigma) : 0;
        weights.push_back(weight);
        total += weight;
    }
    // Cutting the tails loses some weight; dividing by the total gives it back, so the middle of a
    // large shape keeps full coverage.
    for (double& weight : weights)
        weight /= total;
    return weights;
}

// Convolves `values` (rows of `width`) along one axis.
std::vector<double> blurAlong(const std::vector<double>& values, int width, int height, bool horizontal,
                              const std::vector<double>& kernel)
{
    std::vector<double> out(values.size(), 0.0);
    // The kernel has an odd length, so this is the index of its middle weight as well as the
    // distance it spans.
    const int half = int(kernel.size() / 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int k = -half; k <= half; ++k) {
                const int sx = horizontal ? x + k : x;
                const int sy = horizontal ? y : y + k;
                // Samples outside the image count as empty and the other weights are not raised to
                // make up for them.
                if (sx >= 0 && sx < width && sy >= 0 && sy < height)
                    sum += kernel[size_t(k + half)] * values[size_t(sy) * size_t(width) + size_t(sx)];
            }
            out[size_t(y) * size_t(width) + size_t(x)] = sum;
        }
    }
    return out;
}

QImage renderShadow(const ShadowKey& key)
{
    const qreal width = key.width / quantum;
    const qreal height = key.height / quantum;
    const qreal reach = key.radius / quantum;
    // One spare pixel beyond the reach. With a radius of 1 at ratio 1 the pad is 2, so a shape of
    // 100 by 38 needs an image of 104 by 42.
    const int pad = int(std::ceil(reach - 1e-9)) + 1;
    const int imageWidth = int(std::ceil(width)) + 2 * pad;
    const int imageHeight = int(std::ceil(height)) + 2 * pad;

    QImage mask(imageWidth, imageHeight, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // Capped at half the shorter side, where the two corners of an end already meet in a half
        // circle.
        const qreal corner = std::min({key.cornerRadius / quantum, width / 2, height / 2});
        painter.drawRoundedRect(QRectF(pad, pad, width, height), corner, corner);
    }
    std::vector<double> coverage(size_t(imageWidth) * size_t(imageHeight));
    for (int y = 0; y < imageHeight; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < imageWidth; ++x)
            coverage[size_t(y) * size_t(imageWidth) + size_t(x)] = line[x] / 255.0;
    }
    // Blurring rows and then columns equals a two-dimensional Gaussian, but costs two short sums
    // for each pixel instead of one over a whole square.
    const std::vector<double> kernel = blurKernel(reach / 2, reach);
    coverage = blurAlong(coverage, imageWidth, imageHeight, true, kernel);
    coverage = blurAlong(coverage, imageWidth, imageHeight, false, kernel);

    const QColor colour = QColor::fromRgba(key.colour);
    QImage shadow(imageWidth, imageHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < imageHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < imageWidth; ++x) {
            // The clamp removes rounding error from the sums, which could push a channel past 255.
            const double alpha =
                std::clamp(coverage[size_t(y) * size_t(imageWidth) + size_t(x)], 0.0, 1.0) * colour.alphaF();
            const auto channel = [alpha](int value) {
                return int(std::lround(value * alpha));
            };
            // The image format is premultiplied, so the colour channels are scaled by alpha too:
            // white at half strength is stored as 128 in all four.
            line[x] = qRgba(channel(colour.red()), channel(colour.green()), channel(colour.blue()),
                            int(std::lround(255 * alpha)));
        }
    }
    return shadow;
}

} // namespace

// A radius of 1 moved down by 1 reaches 1 to the left and right, 0 above and 2 below.
QMarginsF SoftShadow::reach(qreal radius, const QPointF& offset)
{
    const qreal r = std::isfinite(radius) ? std::max<qreal>(radius, 0) : 0;
    return QMarginsF(std::max<qreal>(0, r - offset.x()), std::max<qreal>(0, r - offset.y()),
                     std::max<qreal>(0, r + offset.x()), std::max<qreal>(0, r + offset.y()));
}

// Rounds the radius exactly as the cache key does; otherwise the shape would sit a pixel away from
// where the caller expects it.
int SoftShadow::padding(qreal radius, qreal devicePixelRatio)
{
    return int(std::ceil(quantised(radius * devicePixelRatio) / quantum - 1e-9)) + 1;
}

QImage SoftShadow::image(const QSizeF& size, qreal cornerRadius, qreal radius, const QColor& colour,
                         qreal devicePixelRatio)
{
    // Painting happens on the GUI thread only; a few sizes are in use at a time.
    static QCache<ShadowKey, QImage> cache(32);
    // The ratio itself is not part of the key, since equal device-pixel sizes give equal pixels
    // whatever the ratio.
    const ShadowKey key {quantised(size.width() * devicePixelRatio), quantised(size.height() * devicePixelRatio),
                         quantised(cornerRadius * devicePixelRatio), quantised(radius * devicePixelRatio),
                         colour.rgba()};
    QImage* found = cache.object(key);
    if (!found) {
        // The cache owns the image from the insert on. Each entry costs 1 against a limit of 32,
        // so the new one is not thrown out at once and the pointer is still good below.
        found = new QImage(renderShadow(key));
        cache.insert(key, found);
    }
    // The ratio is set on a copy, so the cached image, which another ratio may share, is left
    // alone.
    QImage shadow = *found;
    shadow.setDevicePixelRatio(devicePixelRatio);
    return shadow;
}

void SoftShadow::paint(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& colour, qreal radius,
                       const QPointF& offset)
{
    if (rect.isEmpty() || colour.alpha() == 0)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage shadow = image(rect.size(), cornerRadius, radius, colour, ratio);
    // Padding is in device pixels; dividing by the ratio brings it into the painter's units.
    const qreal pad = padding(radius, ratio) / ratio;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect.topLeft() + offset - QPointF(pad, pad), shadow);
    painter.restore();
}
