/*
 * Makes a grey noise texture and blends it over surfaces. The painting methods take it from
 * image(), which calls make() on first use and keeps the result; make() prefers the stored picture
 * and falls back to generate(), which mixes a fine and a coarse lattice of random values.
 */
#include "design/TamsoGrain.h"

#include "design/SplitMix64.h"
#include "design/TamsoAsset.h"
#include "design/TamsoPalette.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The slope is zero at 0 and 1, so neighbouring lattice cells meet without a crease; 0.25 gives
// about 0.16.
double smoothstep(double t)
{
    return t * t * (3 - 2 * t);
}

// An n × n lattice of draws sampled at side × side points, wrapping at the
// edges so the texture tiles.
std::vector<double> octave(SplitMix64& random, int cells)
{
    std::vector<double> lattice(std::size_t(cells) * cells);
    for (double& value : lattice)
        value = random.next();
    const auto at = [&](int row, int column) {
        return lattice[std::size_t(row) * cells + column];
    };

    constexpr int side = TamsoGrain::side;
    std::vector<double> values(std::size_t(side) * side);
    const double step = double(cells) / side;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double fx = step * x;
            const double fy = step * y;
            const int x0 = int(fx) % cells;
            // The last cell blends into the first, which makes the tile seamless: with 100 cells
            // the step is 0.5, so x = 199 falls halfway between columns 99 and 0.
            const int x1 = (x0 + 1) % cells;
            const int y0 = int(fy) % cells;
            const int y1 = (y0 + 1) % cells;
            const double sx = smoothstep(fx - std::floor(fx));
            const double sy = smoothstep(fy - std::floor(fy));
            const double a = (1 - sx) * at(y0, x0) + sx * at(y0, x1);
            const double b = (1 - sx) * at(y1, x0) + sx * at(y1, x1);
            values[std::size_t(y) * side + x] = (1 - sy) * a + sy * b;
        }
    }
    return values;
}

} // namespace

const QImage& TamsoGrain::image()
{
    static const QImage grain = make();
    return grain;
}

QImage TamsoGrain::make()
{
    QImage file = TamsoAsset::image(u"tamso-grain"_s, u"png"_s);
    if (file.isNull())
        return generate();
    // A file 400 pixels wide gets a ratio of 2 and so measures 200 points. Only the width is used,
    // so the picture has to be square to be 200 high as well.
    file.setDevicePixelRatio(qreal(file.width()) / side);
    return file;
}

QImage TamsoGrain::generate()
{
    // One generator for both octaves: the second lattice continues the first one's draws.
    SplitMix64 random;
    const std::vector<double> fine = octave(random, 100);
    const std::vector<double> coarse = octave(random, 50);

    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const std::size_t i = std::size_t(y) * side + x;
            // Contrast is cut to 30 per cent around mid-grey, which overlay leaves nearly
            // unchanged: a mix of 0 gives 89 and a mix of 1 gives 165.
            const double v = ((fine[i] * 0.65 + coarse[i] * 0.35 - 0.5) * 0.3 + 0.5) * 255;
            const auto grey = uchar(std::clamp(v, 0.0, 255.0));
            row[x] = qRgb(grey, grey, grey);
        }
    }
    return image;
}

void TamsoGrain::paintLayer(QPainter& painter, const QRectF& rect, qreal opacity)
{
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setCompositionMode(QPainter::CompositionMode_Overlay);
    // setOpacity replaces the current value, so multiplying keeps a fade the caller has set.
    painter.setOpacity(painter.opacity() * opacity);
    // Tiling starts at the rectangle's own corner, so passing only a part of a surface would shift
    // the pattern there.
    painter.drawTiledPixmap(rect, QPixmap::fromImage(image()), QPointF(0, 0));
    painter.restore();
}

void TamsoGrain::paintWindowPaper(QPainter& painter, const QRectF& rect)
{
    // The paper goes first because overlay blends with what is already painted.
    painter.fillRect(rect, TamsoPalette::paper());
    paintLayer(painter, rect, 0.5);
}
