#pragma once

#include <QList>
#include <QRect>

// One screen in the desktop's coordinates (y downwards, in device-independent
// pixels): the whole screen, and the part that panels, docks and bars leave.
struct ScreenGeometry
{
    QRect frame;
    QRect visibleFrame;

    friend bool operator==(const ScreenGeometry&, const ScreenGeometry&) = default;
};

// The screens attached now.
class ScreenLayout
{
public:
    virtual ~ScreenLayout() = default;

    // The primary screen first; empty when there is none.
    virtual QList<ScreenGeometry> screens() const = 0;
};
