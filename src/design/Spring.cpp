/*
 * Evaluates a damped oscillation directly from the elapsed time, with no state between calls. Both
 * methods derive the same decaying envelope; with the default values it falls below the threshold
 * after about 0.67 seconds.
 */
#include "design/Spring.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double settledEnvelope = 0.001;
}

double Spring::progress(double seconds) const
{
    // Asked first, so the end is exactly 1 and a zero response never becomes a divisor.
    if (isSettled(seconds))
        return 1;
    // Negated so that NaN gives 0 too.
    if (!(seconds > 0))
        return 0;
    const double omega0 = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    const double envelope = std::exp(-zeta * omega0 * seconds);
    if (zeta >= 1) // critically damped: the limit of the formula as ωd → 0
        return 1 - envelope * (1 + omega0 * seconds);
    const double omegaD = omega0 * std::sqrt(1 - zeta * zeta);
    return 1 - envelope * (std::cos(omegaD * seconds) + zeta * omega0 / omegaD * std::sin(omegaD * seconds));
}

bool Spring::isSettled(double seconds) const
{
    if (!(response > 0) || !std::isfinite(response))
        return true;
    const double omega0 = 2 * std::numbers::pi / response;
    return std::exp(-dampingFraction * omega0 * std::max(seconds, 0.0)) < settledEnvelope;
}
