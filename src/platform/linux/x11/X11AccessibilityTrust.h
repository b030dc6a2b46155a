#pragma once

#include "platform/AccessibilityTrust.h"

#include <QPointer>

class X11Display;

// X11 asks no permission: typing into other applications works whenever the app
// has an X display with the XTEST extension. Without one (a Wayland-only session,
// or the server gone) nothing is typed blindly and text goes to the clipboard.
class X11AccessibilityTrust final : public AccessibilityTrust
{
public:
    explicit X11AccessibilityTrust(X11Display* display);

    bool isProcessTrusted() const override;

private:
    QPointer<X11Display> m_display;
    bool m_hasXTest = false;
};
