#include "design/FigureText.h"

#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>

namespace FigureText {

QString fixed(double value, int decimals)
{
    // to_chars writes what printf writes in the C locale; printf itself would
    // take the decimal comma of a German desktop.
    std::array<char, 400> digits {}; // room for the largest double in full
    const auto [end, error] =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return {};
    return QString::fromLatin1(digits.data(), end - digits.data());
}

QString groupedWhole(double value)
{
    // Adding 0 turns the −0 of a rounded small negative into 0.
    return QLocale().toString(std::round(value) + 0.0, 'f', 0);
}

} // namespace FigureText
