#include "design/TamsoMenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <cmath>

namespace {

constexpr std::array<qreal, 5> activeHeights {5, 10, 14, 9, 4};
constexpr std::array<qreal, 5> idleHeights {4, 7, 10, 6, 3};
constexpr qreal largestRatio = 16;

} // namespace

const QColor TamsoMenuBarIcon::barColor(0xFF, 0xFF, 0xFF);
const QColor TamsoMenuBarIcon::outlineColor(0x14, 0x14, 0x14);

QImage TamsoMenuBarIcon::image(bool active, qreal devicePixelRatio)
{
    if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 0)
        devicePixelRatio = 1;
    devicePixelRatio = std::min(devicePixelRatio, largestRatio);

    const int pixels = int(std::ceil(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    const auto& heights = active ? activeHeights : idleHeights;
    if (devicePixelRatio == 1) {
        // On whole pixels: at 18 pixels a stroke between pixels blurs to grey
        // and the two states look alike. Each bar two white columns centred
        // where the stroke is, its ends rounded to whole rows, in a dark
        // outline one pixel wide that neighbouring bars share. The round caps
        // reach 0.8 beyond the ends: a whole row here.
        const auto rows = [](qreal height) {
            return std::pair {int(std::lround(9 - height / 2)) - 1, int(std::lround(9 + height / 2)) + 1};
        };
        for (std::size_t i = 0; i < heights.size(); ++i) {
            const auto [top, bottom] = rows(heights[i]);
            for (int y = top - 1; y <= bottom; ++y)
                for (int x = 3 * int(i) + 1; x <= 3 * int(i) + 4; ++x)
                    image.setPixelColor(x, y, outlineColor);
        }
        for (std::size_t i = 0; i < heights.size(); ++i) {
            const auto [top, bottom] = rows(heights[i]);
            for (int y = top; y < bottom; ++y)
                for (int x = 3 * int(i) + 2; x <= 3 * int(i) + 3; ++x)
                    image.setPixelColor(x, y, barColor);
        }
        return image;
    }

    QPainterPath bars;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const qreal x = 3 + 3 * qreal(i);
        bars.moveTo(x, 9 - heights[i] / 2);
        bars.lineTo(x, 9 + heights[i] / 2);
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Designed with y upwards.
    painter.translate(0, side);
    painter.scale(1, -1);
    // The outline is the same bars drawn wider underneath.
    painter.setPen(QPen(outlineColor, barWidth + 2 * outlineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(bars);
    painter.setPen(QPen(barColor, barWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(bars);
    return image;
}

QIcon TamsoMenuBarIcon::icon(bool active)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image(active, 1)));
    icon.addPixmap(QPixmap::fromImage(image(active, 2)));
    return icon;
}
