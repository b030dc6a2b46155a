#include "platform/linux/x11/X11AccessibilityTrust.h"

#include "platform/linux/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

X11AccessibilityTrust::X11AccessibilityTrust(X11Display* display)
    : m_display(display)
{
    if (display && !display->isLost()) {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        m_hasXTest = XTestQueryExtension(display->handle(), &eventBase, &errorBase, &major, &minor);
    }
}

bool X11AccessibilityTrust::isProcessTrusted() const
{
    return m_display && !m_display->isLost() && m_hasXTest;
}
