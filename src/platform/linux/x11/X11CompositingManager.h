#pragma once

#include "platform/CompositingManager.h"

#include <QPointer>

class X11Display;

// A compositing manager runs while some client owns the selection
// _NET_WM_CM_S<n> of the default screen. Asked afresh on every call: one may
// start or stop at any time.
class X11CompositingManager final : public CompositingManager
{
public:
    // `display` may be null (no X server): then none runs.
    explicit X11CompositingManager(X11Display* display);

    bool isRunning() const override;

private:
    QPointer<X11Display> m_display;
};
