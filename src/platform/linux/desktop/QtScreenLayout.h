#pragma once

#include "platform/ScreenLayout.h"

// The screens Qt knows; the visible part is the work area the desktop
// announces (_NET_WORKAREA on X11).
class QtScreenLayout final : public ScreenLayout
{
public:
    QList<ScreenGeometry> screens() const override;
};
