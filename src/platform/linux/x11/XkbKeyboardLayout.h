#pragma once

#include "platform/KeyboardLayout.h"

#include <QPointer>

#include <memory>

class X11Display;
typedef union _XEvent XEvent;
struct _XkbDesc;

// The keyboard layout of the X server, read through its XKB extension on the app's own
// connection. The keymap is fetched when first needed and again after the server
// announces a new one (setxkbmap, a layout switcher); the active group is followed as
// it changes, so names always match what the keys type now.
class XkbKeyboardLayout final : public KeyboardLayout
{
    Q_OBJECT

public:
    // Without the XKB extension every key reads as typing nothing.
    explicit XkbKeyboardLayout(X11Display& display, QObject* parent = nullptr);
    ~XkbKeyboardLayout() override;

    QString character(quint16 macKeyCode) const override;

private:
    struct KeymapDeleter
    {
        void operator()(_XkbDesc* keymap) const;
    };

    void handleEvent(const XEvent* event);
    void refreshIfStale() const;
    void announceChange();
    void dispatchAfterRoundTrip() const;

    QPointer<X11Display> m_display;
    int m_xkbEventBase = -1;
    mutable std::unique_ptr<_XkbDesc, KeymapDeleter> m_keymap;
    mutable bool m_stale = true;
    mutable int m_group = 0;
    bool m_changeAnnounced = false;
};
