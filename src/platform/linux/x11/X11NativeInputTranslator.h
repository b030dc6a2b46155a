#pragma once

#include "platform/NativeInputTranslator.h"

#include <QList>
#include <QPointer>

#include <optional>

class X11Display;
typedef union _XEvent XEvent;

// Qt's native data under X: a key event's native scan code is the X key code and its
// native modifiers the X state; Qt numbers the extra mouse buttons from X button 8 on.
// Keys go through the evdev table of the hot keys, modifiers through the server's
// modifier map as it is now (option the bit holding Alt_L, command the one holding
// Super_L), buttons through the hot key's button numbering: a recorded shortcut is one
// the hot key grabs the same way.
class X11NativeInputTranslator final : public NativeInputTranslator
{
public:
    // Without a display (a Wayland-only session) no key has a code and no modifier is held.
    explicit X11NativeInputTranslator(X11Display* display);
    ~X11NativeInputTranslator() override;
    Q_DISABLE_COPY_MOVE(X11NativeInputTranslator)

    std::optional<quint16> macKeyCode(quint32 nativeScanCode) const override;
    quint64 modifierFlags(quint32 nativeModifiers) const override;
    std::optional<int> buttonNumber(Qt::MouseButton button) const override;
    void startWatchingKeys() override;
    void stopWatchingKeys() override;
    bool otherKeyPressed(quint32 nativeScanCode, quint64 from, quint64 to) override;

private:
    struct Press
    {
        quint32 time = 0; // the server's time in milliseconds, which wraps after 49 days
        quint32 keycode = 0;
    };

    bool isUsable() const;
    void handleEvent(const XEvent* event);

    QPointer<X11Display> m_display;
    int m_watchers = 0;
    std::optional<int> m_xinput2Opcode; // while watching
    QMetaObject::Connection m_events;
    QList<Press> m_presses;
};
