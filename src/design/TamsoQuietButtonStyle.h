#pragma once

#include "design/TamsoPalette.h"

#include <QColor>

// Text only until hovered; for actions that should not draw the eye.
struct TamsoQuietButtonStyle
{
    QColor tint = TamsoPalette::alpha56();
};
