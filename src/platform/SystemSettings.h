#pragma once

// The desktop's own settings application, opened on one of its panels for the
// user to change what only the desktop may change.
class SystemSettings
{
public:
    virtual ~SystemSettings() = default;

    // Whether this desktop has a panel for its accessibility support that can
    // be offered; asked again each time, as the desktop may change.
    virtual bool hasAccessibilitySettings() const = 0;
    // Opens that panel. Returns at once: false when there is none or it could
    // not be started; the panel's own outcome is never awaited.
    virtual bool openAccessibilitySettings() = 0;
};
