/*
 * Each colour is a function-local static, built on the first call, so the returned reference stays
 * valid until the program ends.
 */
#include "overlay/CaretStyle.h"

namespace CaretStyle {

const QColor& plate()
{
    static const QColor colour(242, 225, 193);
    return colour;
}

const QColor& ink()
{
    static const QColor colour(138, 106, 21);
    return colour;
}

const QColor& caret()
{
    static const QColor colour(232, 217, 168);
    return colour;
}

const QColor& halo()
{
    static const QColor colour(232, 217, 168);
    return colour;
}

} // namespace CaretStyle
