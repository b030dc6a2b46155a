#pragma once

#include "platform/HotKeyGrabber.h"

#include <QPointer>

class X11Display;
typedef union _XEvent XEvent;

// A pointer button grabbed on the root window with any modifiers. The press activates
// the grab, so the press and the release that ends it both come to us alone.
class X11MouseButtonGrab final : public HotKeyGrab
{
    Q_OBJECT

public:
    // `isGrabbed()` is false when another client holds the button; nothing stays grabbed then.
    X11MouseButtonGrab(X11Display& display, unsigned button);
    ~X11MouseButtonGrab() override;

    bool isGrabbed() const { return m_grabbed; }

private:
    void handleEvent(const XEvent* event);
    void ungrab();

    QPointer<X11Display> m_display;
    unsigned m_button = 0;
    bool m_grabbed = false;
};
