#pragma once

#include <QString>

// Figures written for the statistic rows. They take any double: rounding
// stays in floating point, so a huge total is written out, never squeezed
// through an integer.
namespace FigureText {

// `value` with `decimals` digits after a point, rounded as printf rounds
// (an exact tie to even), whatever the process's locale.
QString fixed(double value, int decimals);

// `value` rounded half away from zero, with the digit grouping of the
// default locale.
QString groupedWhole(double value);

} // namespace FigureText
