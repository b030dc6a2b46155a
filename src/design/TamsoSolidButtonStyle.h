#pragma once

#include <QtGlobal>

// The filled call to action: white text on the forest colour with grain.
struct TamsoSolidButtonStyle
{
    bool fullWidth = false;
    qreal height = 34;
    bool large = false; // at least 38 high, whatever `height` says
};
