#include "design/EaseOut.h"

#include <cmath>

namespace {

constexpr double secondControlX = 0.58;

// Coordinates of the curve at parameter s; the first control point is the origin.
double curveX(double s)
{
    return 3 * (1 - s) * s * s * secondControlX + s * s * s;
}

double curveY(double s)
{
    return 3 * (1 - s) * s * s + s * s * s;
}

// x grows monotonically with s, so bisection always finds the parameter.
double parameterForX(double x)
{
    double low = 0, high = 1;
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        (curveX(middle) < x ? low : high) = middle;
    }
    return (low + high) / 2;
}

} // namespace

double EaseOut::progress(double seconds) const
{
    if (isSettled(seconds))
        return 1;
    if (!(seconds > 0))
        return 0;
    return curveY(parameterForX(seconds / duration));
}

bool EaseOut::isSettled(double seconds) const
{
    return !(duration > 0) || !std::isfinite(duration) || seconds >= duration;
}
