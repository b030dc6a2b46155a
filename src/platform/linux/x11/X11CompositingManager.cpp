#include "platform/linux/x11/X11CompositingManager.h"

#include "platform/linux/x11/X11Display.h"

#include <X11/Xlib.h>
#include <string>

X11CompositingManager::X11CompositingManager(X11Display* display)
    : m_display(display)
{
}

bool X11CompositingManager::isRunning() const
{
    if (!m_display || m_display->isLost())
        return false;
    Display* x = m_display->handle();
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x));
    const Atom selection = XInternAtom(x, name.c_str(), False);
    const bool owned = XGetSelectionOwner(x, selection) != 0;
    m_display->takeError();
    return owned;
}
