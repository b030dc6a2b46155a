/*
 * Tracks whether the default screen's _NET_WM_CM_S<n> selection has an owner: the constructor
 * subscribes to owner changes and reads the first state, then handleEvent keeps the flag current
 * from events alone.
 */
#include "platform/linux/x11/X11CompositingManager.h"

#include "platform/linux/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <string>

X11CompositingManager::X11CompositingManager(X11Display* display)
    : m_display(display)
{
    if (!m_display || m_display->isLost())
        return;
    Display* x = m_display->handle();
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x));
    m_selection = XInternAtom(x, name.c_str(), False);
    int errorBase = 0;
    if (XFixesQueryExtension(x, &m_fixesEventBase, &errorBase)) {
        int major = 0;
        int minor = 0;
        XFixesQueryVersion(x, &major, &minor);
        // Watched before it is asked for, so that no change falls between.
        XFixesSelectSelectionInput(x, DefaultRootWindow(x), m_selection,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                       | XFixesSelectionClientCloseNotifyMask);
        connect(m_display, &X11Display::event, this, &X11CompositingManager::handleEvent);
    } else {
        // Without XFixes nothing is connected, so the answer read below stands for this object's
        // lifetime.
        m_fixesEventBase = -1;
    }
    // Asked once, with the connection: from then on the events keep it.
    m_running = XGetSelectionOwner(x, m_selection) != 0;
    // The owner query waited for its reply, so errors of the requests above are in by now; dropped
    // here, they cannot answer another user's check.
    m_display->takeError();
}

void X11CompositingManager::handleEvent(const XEvent* event)
{
    if (m_fixesEventBase < 0 || event->type != m_fixesEventBase + XFixesSelectionNotify)
        return;
    const auto* change = reinterpret_cast<const XFixesSelectionNotifyEvent*>(event);
    if (change->selection != m_selection)
        return;
    // Destroy and client-close notices mean the owner is gone, so they give false as well.
    m_running = change->subtype == XFixesSetSelectionOwnerNotify && change->owner != 0;
}
