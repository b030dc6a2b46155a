#pragma once

#include "platform/ApplicationWindows.h"
#include "platform/linux/x11/ProcessTable.h"

#include <QHash>
#include <QPointer>

#include <optional>

class X11Display;

// Applications and their windows on an X11 desktop with an EWMH window
// manager. A window belongs to the process the X server knows as its client
// (X-Resource; a Flatpak's _NET_WM_PID is a sandbox pid), else to its
// _NET_WM_PID. A process is named by its Flatpak id, its first window's
// WM_CLASS or its executable's file name, through DesktopApplicationIdentity.
// Processes of other users, and windows whose process is not among this
// user's, are left out; zombies count as terminated.
//
// Without an X display, or a window manager's client list, applications are
// found in /proc only and no titles are seen. Native Wayland windows are not
// seen at all.
class X11ApplicationWindows final : public ApplicationWindows
{
public:
    // `display` may be null (no X server).
    explicit X11ApplicationWindows(X11Display* display, QByteArray procRoot = QByteArrayLiteral("/proc"));

    QList<ApplicationProcess> runningApplications() override;
    QHash<qint32, QStringList> windowServerTitles() override;
    QStringList accessibilityTitles(qint32 processId) override;

private:
    using Window = unsigned long;
    using Atom = unsigned long;

    // What a window is known by. The X server hands a quitting client's id
    // base to the next client, whose windows then take the same ids: what a
    // window was known by holds only while the server names the same process
    // as its client.
    struct WindowOwner
    {
        std::optional<qint32> processId;
        QString className;
        QString instanceName;
        // The process the server named as the window's client when it was read;
        // none when it named none (the owner then comes from _NET_WM_PID, read
        // anew on every look).
        std::optional<qint32> clientProcessId;
        // WM_CLASS was there to read: a window not made yet when its id was
        // listed has none, and is read again.
        bool hasClass = false;
    };

    struct Snapshot
    {
        // In the order the windows appeared, with their owners.
        QList<Window> clientWindows;
        QHash<Window, WindowOwner> owners;
        QHash<qint32, ProcessTable::Process> processes;
        QList<ApplicationProcess> applications;
    };

    bool usable() const;
    Snapshot snapshot();
    QList<Window> windowList(Atom property);
    // The owners of these windows as the server names their clients now,
    // reading a window again once its id has passed to another client.
    QHash<Window, WindowOwner> ownersOf(const QList<Window>& windows);
    WindowOwner readOwner(Window window, std::optional<qint32> clientProcessId);
    // The process of each window's client, asked in one round trip.
    QHash<Window, qint32> clientProcessesOf(const QList<Window>& windows);
    QString titleOf(Window window);
    bool isShown(Window window);
    // Raw property bytes of 8-bit or 32-bit items (as longs), at most `maxBytes`.
    struct Property
    {
        Atom type = 0;
        int format = 0;
        QByteArray bytes;
    };
    std::optional<Property> property(Window window, Atom name, qsizetype maxBytes);

    QPointer<X11Display> m_display;
    ProcessTable m_processTable;
    bool m_hasXRes = false;
    // The bits of an id that name its client; 0 when the server gave none.
    unsigned long m_clientBits = 0;
    Atom m_clientListAtom = 0;
    Atom m_clientListStackingAtom = 0;
    Atom m_pidAtom = 0;
    Atom m_nameAtom = 0;
    Atom m_utf8StringAtom = 0;
    Atom m_stateAtom = 0;
    Atom m_hiddenAtom = 0;
    QHash<Window, WindowOwner> m_owners;
    std::optional<QList<ApplicationProcess>> m_lastApplications;
};
