/*
 * Runs an X server with an optional window manager and tray as child processes. The server must be
 * started first, because the helpers and the X checks here find it through `displayName()`. A
 * started process is not yet a usable one, so after launching a helper the code polls the display
 * over short-lived connections until the helper shows itself there. Stopping goes the other way
 * round, helpers before server.
 */
#include "PrivateDesktop.h"

#include "TargetApp.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Starts a helper of the desktop with its output dropped.
bool startHelper(QProcess& process, const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment)
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // With the null device there is no pipe that could fill up unread and block the helper.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // True once the process runs, which says nothing about its being ready; the callers poll for
    // that.
    return process.waitForStarted(10000);
}

void stopHelper(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    // Asks politely first so the helper can clean up, then kills it after 5 seconds. The second
    // wait collects the killed process.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

PrivateDesktop::PrivateDesktop() = default;

PrivateDesktop::~PrivateDesktop()
{
    // Ends the helpers in order before the `QProcess` members are destroyed.
    stop();
}

bool PrivateDesktop::start(const QByteArray& screen)
{
    return m_server.start(screen);
}

bool PrivateDesktop::startWindowManager()
{
    // Each step relies on the one before: the announcement needs a running openbox, and the probe
    // in `windowManagerManages()` is worth trying only after the announcement.
    return startHelper(m_windowManager, u"openbox"_s, {u"--sm-disable"_s}, environment())
           && TargetApp::waitUntil([this] { return windowManagerAnnounced(); }, 20s) && windowManagerManages();
}

bool PrivateDesktop::windowManagerManages() const
{
    // openbox announces itself before it manages windows, and a window mapped in
    // between is never managed: it stays unmapped. A probe window is mapped (again,
    // if its request was lost that way) until openbox frames it.
    Display* display = XOpenDisplay(displayName().constData());
    if (!display) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    // A managed window is reparented into a frame, so its parent stops being the root window. A
    // failed query counts as not framed.
    const auto framed = [&] {
        Window treeRoot = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, probe, &treeRoot, &parent, &children, &count)) {
            return false;
        }
        if (children) {
            XFree(children);
        }
        return parent != root;
    };
    bool managed = false;
    for (int attempt = 0; attempt < 20 && !managed; ++attempt) {
        // Mapping a window that is already mapped does nothing, so it is unmapped first to make
        // the server send the window manager a new request. There are at most 20 attempts, each
        // given 1 second to show a frame.
        XUnmapWindow(display, probe);
        XMapWindow(display, probe);
        XFlush(display);
        managed = TargetApp::waitUntil(framed, 1s);
    }
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return managed;
}

void PrivateDesktop::stopWindowManager()
{
    stopHelper(m_windowManager);
}

bool PrivateDesktop::startTrayHost()
{
    return startHelper(m_trayHost, u"trayer"_s,
                       {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s}, environment())
           && TargetApp::waitUntil([this] { return trayAnnounced(); }, 20s);
}

void PrivateDesktop::stopTrayHost()
{
    stopHelper(m_trayHost);
}

void PrivateDesktop::stop()
{
    // The helpers are clients of the server, so they go first and can leave in order instead of
    // losing their connection.
    stopTrayHost();
    stopWindowManager();
    m_server.kill();
}

QProcessEnvironment PrivateDesktop::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces the inherited `DISPLAY`, which would send the helpers to the desktop the test
    // itself was started on.
    environment.insert(u"DISPLAY"_s, QString::fromLatin1(displayName()));
    return environment;
}

bool PrivateDesktop::trayAnnounced() const
{
    Display* display = XOpenDisplay(displayName().constData());
    if (!display) {
        return false;
    }
    // The tray selection is named per screen: for screen 0 this gives `_NET_SYSTEM_TRAY_S0`. An
    // owner of 0 means that no tray holds it.
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection.constData(), False)) != 0;
    XCloseDisplay(display);
    return owned;
}

bool PrivateDesktop::windowManagerAnnounced() const
{
    Display* display = XOpenDisplay(displayName().constData());
    if (!display) {
        return false;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The call also returns `Success` when the property does not exist, with a count of 0, so the
    // count has to be checked too. One window id is expected.
    const bool announced = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &count, &after, &data)
                               == Success
                           && count == 1;
    if (data) {
        XFree(data);
    }
    XCloseDisplay(display);
    return announced;
}
