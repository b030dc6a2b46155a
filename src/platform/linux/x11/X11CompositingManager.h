#pragma once

#include "platform/CompositingManager.h"

#include <QObject>
#include <QPointer>

class X11Display;
typedef union _XEvent XEvent;

// A compositing manager runs while some client owns the selection
// _NET_WM_CM_S<n> of the default screen. One may start or stop at any time:
// the server tells of every change of owner, so the answer is at hand and
// asking never waits on the server.
class X11CompositingManager final : public QObject, public CompositingManager
{
    Q_OBJECT

public:
    // `display` may be null (no X server): then none runs.
    explicit X11CompositingManager(X11Display* display);

    bool isRunning() const override { return m_running; }

private:
    void handleEvent(const XEvent* event);

    QPointer<X11Display> m_display;
    unsigned long m_selection = 0;
    int m_fixesEventBase = -1;
    bool m_running = false;
};
