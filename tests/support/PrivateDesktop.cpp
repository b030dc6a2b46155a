#include "PrivateDesktop.h"

#include "TargetApp.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

PrivateDesktop::PrivateDesktop() = default;

PrivateDesktop::~PrivateDesktop()
{
    stop();
}

bool PrivateDesktop::start()
{
    return m_server.start();
}

bool PrivateDesktop::startWindowManager()
{
    m_windowManager.setProgram(u"openbox"_s);
    m_windowManager.setArguments({u"--sm-disable"_s});
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.setStandardErrorFile(QProcess::nullDevice());
    m_windowManager.start();
    if (!m_windowManager.waitForStarted(10000)) {
        return false;
    }
    return TargetApp::waitUntil([this] { return windowManagerAnnounced(); }, 20s);
}

void PrivateDesktop::stopWindowManager()
{
    if (m_windowManager.state() == QProcess::NotRunning) {
        return;
    }
    m_windowManager.terminate();
    if (!m_windowManager.waitForFinished(5000)) {
        m_windowManager.kill();
        m_windowManager.waitForFinished(5000);
    }
}

bool PrivateDesktop::startTrayHost()
{
    m_trayHost.setProgram(u"trayer"_s);
    m_trayHost.setArguments({u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s});
    m_trayHost.setProcessEnvironment(environment());
    m_trayHost.setStandardOutputFile(QProcess::nullDevice());
    m_trayHost.setStandardErrorFile(QProcess::nullDevice());
    m_trayHost.start();
    if (!m_trayHost.waitForStarted(10000)) {
        return false;
    }
    return TargetApp::waitUntil([this] { return trayAnnounced(); }, 20s);
}

void PrivateDesktop::stopTrayHost()
{
    if (m_trayHost.state() == QProcess::NotRunning) {
        return;
    }
    m_trayHost.terminate();
    if (!m_trayHost.waitForFinished(5000)) {
        m_trayHost.kill();
        m_trayHost.waitForFinished(5000);
    }
}

void PrivateDesktop::stop()
{
    stopTrayHost();
    stopWindowManager();
    m_server.kill();
}

QProcessEnvironment PrivateDesktop::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, QString::fromLatin1(displayName()));
    return environment;
}

bool PrivateDesktop::trayAnnounced() const
{
    Display* display = XOpenDisplay(displayName().constData());
    if (!display) {
        return false;
    }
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
