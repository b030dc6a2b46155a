/*
 * Answers which application is in front, finds one by process id and brings one forward, asking
 * the X server afresh each time. Questions about the front first check that the connection is
 * usable, then take one of two routes, depending on whether a window manager runs. Both routes end
 * in a window, which applicationOf turns into a process id and a name while recording that window
 * for the process. Windows may vanish between two requests, so failures are taken off the display
 * with takeError and read as "nothing there". Root property notices feed both the activation
 * signal and the timestamp that activate sends.
 */
#include "platform/linux/x11/X11WindowSystem.h"

#include "platform/linux/x11/ProcessTable.h"
#include "platform/linux/x11/X11Display.h"

#include <QGuiApplication>
#include <QRectF>
#include <QScreen>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <csignal>

namespace {

// EWMH: a request from a pager or taskbar, which window managers honour without
// focus-stealing checks, as it stands for the user's own wish.
constexpr long sourceIndicationPager = 2;

} // namespace

X11WindowSystem::X11WindowSystem(X11Display* display, QObject* parent)
    : WindowSystem(parent)
    , m_display(display)
{
    // Returning here leaves m_root at 0, which tells the destructor that no root events were
    // selected.
    if (!usable()) {
        return;
    }
    Display* x = m_display->handle();
    m_root = DefaultRootWindow(x);
    m_activeWindowAtom = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    m_supportingCheckAtom = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    m_clientListAtom = XInternAtom(x, "_NET_CLIENT_LIST", False);
    m_clientListStackingAtom = XInternAtom(x, "_NET_CLIENT_LIST_STACKING", False);
    m_pidAtom = XInternAtom(x, "_NET_WM_PID", False);

    m_display->selectRootEvents(PropertyChangeMask);
    m_display->sync();
    connect(m_display, &X11Display::event, this, &X11WindowSystem::handleEvent);
}

X11WindowSystem::~X11WindowSystem()
{
    // The mask is given back only if the constructor took it, and only while the display still
    // exists and is connected.
    if (m_root && usable()) {
        m_display->deselectRootEvents(PropertyChangeMask);
    }
}

bool X11WindowSystem::usable() const
{
    // The QPointer turns null when the display object is destroyed, so this covers a missing, a
    // destroyed and a disconnected display.
    return m_display && !m_display->isLost();
}

qint32 X11WindowSystem::ownProcessId() const
{
    return qint32(QCoreApplication::applicationPid());
}

std::optional<RunningApplication> X11WindowSystem::frontmostApplication()
{
    if (!usable()) {
        return std::nullopt;
    }
    const Window window = hasWindowManager() ? activeWindow() : focusedTopLevelWindow();
    // A window that names no process yields nothing as well, even though it is in front.
    return window ? applicationOf(window) : std::nullopt;
}

std::optional<QRect> X11WindowSystem::frontmostWindowFrame()
{
    if (!usable()) {
        return std::nullopt;
    }
    const Window window = hasWindowManager() ? activeWindow() : focusedTopLevelWindow();
    if (!window) {
        return std::nullopt;
    }
    Display* x = m_display->handle();
    XWindowAttributes attributes {};
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own corner (0, 0) is translated to root coordinates instead.
    if (!XGetWindowAttributes(x, window, &attributes)
        || !XTranslateCoordinates(x, window, m_root, 0, 0, &rootX, &rootY, &child)) {
        m_display->takeError();
        return std::nullopt;
    }
    // X counts device pixels; the app's screens count device-independent ones.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // At a ratio of 2, a window at (200, 100) measuring 1600 by 1200 becomes (100, 50) and 800 by
    // 600.
    const qreal ratio = screen ? screen->devicePixelRatio() : 1;
    return QRectF(rootX / ratio, rootY / ratio, attributes.width / ratio, attributes.height / ratio).toRect();
}

std::optional<RunningApplication> X11WindowSystem::runningApplication(qint32 processId)
{
    if (!usable() || isTerminated(processId)) {
        return std::nullopt;
    }
    const auto known = m_windowOfProcess.constFind(processId);
    // Window ids can be reused, so the remembered window counts only if it still names this
    // process; otherwise the windows are searched, the topmost match winning.
    if (known != m_windowOfProcess.cend() && processOf(*known) == processId) {
        return applicationOf(*known);
    }
    for (const Window window : topLevelWindows()) {
        if (processOf(window) == processId) {
            return applicationOf(window);
        }
    }
    return std::nullopt;
}

bool X11WindowSystem::isTerminated(qint32 processId) const
{
    // A zombie still answers kill(): it has ended all the same.
    return ProcessTable::hasEnded(processId);
}

void X11WindowSystem::activate(const RunningApplication& application)
{
    if (!usable() || !application.window) {
        return;
    }
    Display* x = m_display->handle();
    if (hasWindowManager()) {
        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = application.window;
        message.xclient.message_type = m_activeWindowAtom;
        message.xclient.format = 32;
        message.xclient.data.l[0] = sourceIndicationPager;
        // This is 0, the same as CurrentTime, until a first root property notice has arrived.
        message.xclient.data.l[1] = long(m_lastEventTime);
        // The message goes to the root with these two masks because that is where a window manager
        // listens; the window to activate is named inside it.
        XSendEvent(x, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    } else {
        XRaiseWindow(x, application.window);
        XSetInputFocus(x, application.window, RevertToParent, CurrentTime);
    }
    // A window that went away or is not viewable fails here; the caller sees it
    // by the front application not changing.
    m_display->sync();
}

void X11WindowSystem::handleEvent(const XEvent* event)
{
    if (event->type != PropertyNotify || event->xproperty.window != m_root) {
        return;
    }
    // Taken from a change of any root property, before the atom is looked at, so activate has the
    // latest time known.
    m_lastEventTime = event->xproperty.time;
    if (event->xproperty.atom != m_activeWindowAtom || !hasWindowManager()) {
        return;
    }
    // The notice says which property changed but not its value, so it is read now. Two quick
    // changes may therefore both report the later window, and a value of 0 reports nothing.
    if (const Window window = activeWindow()) {
        if (const std::optional<RunningApplication> application = applicationOf(window)) {
            emit applicationActivated(*application);
        }
    }
}

bool X11WindowSystem::hasWindowManager()
{
    // The check window names itself while its window manager runs; a stale one left
    // by a window manager that quit is gone or names nothing.
    const QList<unsigned long> check = cardinals(m_root, m_supportingCheckAtom, XA_WINDOW, 1);
    if (check.isEmpty() || !check.first()) {
        return false;
    }
    // If the check window is gone, the list is empty and value(0) gives 0, which cannot equal the
    // non-zero id tested above.
    const QList<unsigned long> self = cardinals(check.first(), m_supportingCheckAtom, XA_WINDOW, 1);
    return self.value(0) == check.first();
}

X11WindowSystem::Window X11WindowSystem::activeWindow()
{
    return cardinals(m_root, m_activeWindowAtom, XA_WINDOW, 1).value(0);
}

X11WindowSystem::Window X11WindowSystem::focusedTopLevelWindow()
{
    Display* x = m_display->handle();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    // None and PointerRoot are special values, not windows whose parents could be asked for.
    if (focus == None || focus == PointerRoot || focus == m_root) {
        return 0;
    }
    // The focus may sit in a child window; the application's window is the one
    // directly below the root.
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x, focus, &root, &parent, &children, &count)) {
            m_display->takeError();
            return 0;
        }
        if (children) {
            XFree(children);
        }
        // With focus in C, inside B, inside A below the root, the loop steps from C to B to A and
        // returns A. A parent of 0 means a root window itself, such as another screen's.
        if (parent == root || parent == 0) {
            return focus;
        }
        focus = parent;
    }
}

QList<X11WindowSystem::Window> X11WindowSystem::topLevelWindows()
{
    QList<Window> windows;
    if (hasWindowManager()) {
        windows = cardinals(m_root, m_clientListStackingAtom, XA_WINDOW, 4096);
        if (windows.isEmpty()) {
            windows = cardinals(m_root, m_clientListAtom, XA_WINDOW, 4096);
        }
    } else {
        Display* x = m_display->handle();
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x, m_root, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes {};
                // Unmapped children of the root are left out, and so is one that vanished since
                // the tree was read.
                if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable) {
                    windows.append(children[i]);
                }
            }
            if (children) {
                XFree(children);
            }
        }
        // Runs after success too, since any single attribute request in the loop may have failed.
        m_display->takeError();
    }
    // Both lists run from the bottom of the stack up.
    std::reverse(windows.begin(), windows.end());
    return windows;
}

std::optional<RunningApplication> X11WindowSystem::applicationOf(Window window)
{
    const std::optional<qint32> processId = processOf(window);
    if (!processId) {
        return std::nullopt;
    }
    RunningApplication application {*processId, window, {}};
    XClassHint hint {};
    if (XGetClassHint(m_display->handle(), window, &hint)) {
        application.localizedName = QString::fromUtf8(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    } else {
        m_display->takeError();
    }
    // Recorded even when the window has no class and the name stays empty; the latest window
    // looked up replaces the earlier one.
    m_windowOfProcess.insert(*processId, window);
    return application;
}

std::optional<qint32> X11WindowSystem::processOf(Window window)
{
    const QList<unsigned long> pid = cardinals(window, m_pidAtom, XA_CARDINAL, 1);
    if (pid.isEmpty() || pid.first() == 0) {
        return std::nullopt;
    }
    return qint32(pid.first());
}

QList<unsigned long> X11WindowSystem::cardinals(Window window, Atom property, Atom type, long count)
{
    QList<unsigned long> values;
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(m_display->handle(), window, property, 0, count, False, type, &actualType,
                                          &format, &items, &after, &data);
    if (status != Success) {
        // The window is gone: that error is ours, not the next caller's.
        m_display->takeError();
        return values;
    }
    // A missing property or one of another type still returns Success, so the type and format are
    // checked here. Callers get an empty list in these cases, just as for a vanished window.
    if (actualType == type && format == 32 && data) {
        // Xlib hands 32-bit items out as longs.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values = QList<unsigned long>(longs, longs + items);
    }
    if (data) {
        XFree(data);
    }
    return values;
}
