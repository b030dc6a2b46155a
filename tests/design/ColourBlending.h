#pragma once

#include <QColor>

#include <cmath>

// What a pixel shows when colours are painted over each other.
namespace ColourBlending {

// `top` painted over the opaque `base` at `coverage` of its own opacity, as an
// antialiased edge covers part of a pixel.
inline QColor over(const QColor& base, const QColor& top, qreal coverage = 1)
{
    const qreal share = top.alphaF() * coverage;
    const auto mix = [share](float below, float above) {
        return float(below * (1 - share) + above * share);
    };
    return QColor::fromRgbF(mix(base.redF(), top.redF()), mix(base.greenF(), top.greenF()),
                            mix(base.blueF(), top.blueF()));
}

// Within `tolerance` on each channel: painting rounds to whole levels.
inline bool isNear(const QColor& actual, const QColor& expected, int tolerance = 1)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
           && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace ColourBlending
