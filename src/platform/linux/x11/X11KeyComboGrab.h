#pragma once

#include "platform/HotKeyGrabber.h"

#include <QList>
#include <QPointer>

class X11Display;
typedef union _XEvent XEvent;

// A key combination grabbed on the root window, in every Caps Lock and Num Lock state.
//
// Once a passive grab fires, the server hands the whole keyboard to us until the key is
// released, and with it every key the user, or our own synthetic typing, presses
// meanwhile. So the keyboard is given back at once on each press; the key's release is
// then seen through XInput 2 raw events, which reach us whoever has the keyboard. A held
// key repeats, and each repeat fires the grab again: it is given back too, but counts
// only once the key was released.
class X11KeyComboGrab final : public HotKeyGrab
{
    Q_OBJECT

public:
    // Grabs `keycode` with exactly `modifiers`, whatever the lock bits (`numLockMask` may
    // be 0 when no modifier holds Num Lock). `isGrabbed()` is false when another client
    // holds any of the variants; nothing stays grabbed then.
    X11KeyComboGrab(X11Display& display, quint32 keycode, unsigned modifiers, unsigned numLockMask);
    ~X11KeyComboGrab() override;

    bool isGrabbed() const { return m_grabbed; }

private:
    void handleEvent(const XEvent* event);
    void ungrab();

    QPointer<X11Display> m_display;
    quint32 m_keycode = 0;
    unsigned m_modifiers = 0;
    unsigned m_lockBits = 0;
    QList<unsigned> m_variants;
    std::optional<int> m_xinput2Opcode; // set while we receive raw key releases
    bool m_grabbed = false;
    bool m_down = false;
};
