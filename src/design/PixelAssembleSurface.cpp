#include "design/PixelAssembleSurface.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {
constexpr double hiddenBelowProgress = 0.001;
// Far beyond any window; keeps the cell loops bounded whatever the canvas.
constexpr double maximumCellsPerSide = 100000;
} // namespace

std::uint64_t PixelAssembleSurface::threshold(std::uint64_t column, std::uint64_t row)
{
    const std::uint64_t key = (column * 73856093ULL) ^ (row * 19349663ULL);
    // The first three steps of the MurmurHash3 64-bit finaliser.
    std::uint64_t x = key ^ (key >> 33);
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    return x % 10000;
}

double PixelAssembleSurface::opacity(std::uint64_t threshold) const
{
    const double a = (progress + spread * (double(threshold) / -10000.0)) / ramp;
    if (std::isnan(a) || a < 0)
        return 0;
    return std::min(a, 1.0);
}

void PixelAssembleSurface::paint(QPainter& painter, const QRectF& canvas) const
{
    // A cell that is not a positive finite size would divide by zero or never
    // end the loops: there is nothing sound to draw.
    if (!(progress > hiddenBelowProgress) || !(cell > 0) || !std::isfinite(cell))
        return;
    const auto count = [this](double length) {
        if (!(length > 0))
            return qint64(1);
        return qint64(std::clamp(std::ceil(length / cell), 1.0, maximumCellsPerSide));
    };
    const qint64 columns = count(canvas.width());
    const qint64 rows = count(canvas.height());
    // A card sliding in sits between device pixels: two cells that meet there would
    // each half cover the pixel row between them, and the two half-covered layers
    // never add up to one, which leaves a seam across the card. Cells meet on device
    // pixel edges instead, wherever the painter is only moved and scaled.
    const QTransform toDevice = painter.deviceTransform();
    const bool snaps = toDevice.type() <= QTransform::TxScale && toDevice.isInvertible();
    const QTransform fromDevice = toDevice.inverted();
    const auto onDevicePixels = [&](const QRectF& rect) {
        if (!snaps)
            return rect;
        const QRectF device = toDevice.mapRect(rect);
        return fromDevice.mapRect(QRectF(QPointF(std::round(device.left()), std::round(device.top())),
                                         QPointF(std::round(device.right()), std::round(device.bottom()))));
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (qint64 row = 0; row < rows; ++row) {
        for (qint64 column = 0; column < columns; ++column) {
            const double alpha = opacity(threshold(std::uint64_t(column), std::uint64_t(row)));
            if (alpha <= 0)
                continue;
            painter.setOpacity(alpha);
            painter.fillRect(
                onDevicePixels(QRectF(canvas.left() + column * cell, canvas.top() + row * cell, cell, cell)), color);
        }
    }
    painter.restore();
}
