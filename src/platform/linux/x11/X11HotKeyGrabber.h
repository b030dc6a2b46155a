#pragma once

#include "platform/HotKeyGrabber.h"

#include <QPointer>

class X11Display;

// Global shortcuts on the X server of the app's own connection: key combinations and
// mouse buttons through passive grabs on the root window, lone modifier keys through
// XInput 2 raw key events. Key codes of the stored shortcut are found through the
// server's keymap and modifier masks through its modifier map, both read at each grab.
class X11HotKeyGrabber final : public HotKeyGrabber
{
public:
    // Without a display (a Wayland-only session) every shortcut is unavailable.
    explicit X11HotKeyGrabber(X11Display* display);

    Result grabKeyCombo(quint32 macKeyCode, quint32 carbonModifiers) override;
    Result watchModifierKey(quint32 macKeyCode) override;
    Result grabMouseButton(int buttonNumber) override;

    // The X button of a mac button number: the middle button is 2 on both, further
    // buttons skip X's four wheel buttons and the left and right buttons of a tilt
    // wheel. Null for the left and right buttons and beyond X's last button.
    static std::optional<unsigned> xButton(int buttonNumber);
    // The mac button number of an X button, the reverse of xButton(): null for the left
    // and right buttons and the wheel and its tilt (4 to 7).
    static std::optional<int> buttonNumber(unsigned xButton);

private:
    bool isUsable() const;

    QPointer<X11Display> m_display;
};
