#pragma once

#include "design/TamsoPalette.h"

#include <QColor>

// A framed secondary action, optionally led by a chevron.
struct TamsoOutlineButtonStyle
{
    bool chevron = false;
    bool fullWidth = false;
    qreal height = 34;
    QColor tint = TamsoPalette::ink();
};
