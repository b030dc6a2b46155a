#pragma once

#include "platform/HotKeyGrabber.h"
#include "platform/linux/x11/X11KeyMapping.h"

#include <QPointer>

class X11Display;
typedef union _XEvent XEvent;

// A modifier key pressed and released alone, watched through XInput 2 raw key events
// on the root window: they report every key of every keyboard, grabbed or not, and take
// nothing away from the applications.
class X11ModifierKeyWatch final : public HotKeyGrab
{
    Q_OBJECT

public:
    // `isWatching()` is false when the server has no XInput 2.2.
    X11ModifierKeyWatch(X11Display& display, quint32 keycode, X11KeyMapping mapping);
    ~X11ModifierKeyWatch() override;

    bool isWatching() const { return m_xinput2Opcode.has_value(); }

private:
    void handleEvent(const XEvent* event);
    void keyPressed(quint32 keycode);
    void keyReleased(quint32 keycode);

    QPointer<X11Display> m_display;
    quint32 m_keycode = 0;
    X11KeyMapping m_mapping;
    std::optional<int> m_xinput2Opcode;
    // The trigger key is down.
    bool m_held = false;
    // Something else was pressed, or another modifier changed, while it was down.
    bool m_combined = false;
};
