/*
 * Builds the list of running applications and their window titles from what the X server and /proc
 * tell. In snapshot() the root window's client list gives the windows, ownersOf() ties each to a
 * process and a class, the process table adds names, and DesktopApplicationIdentity decides which
 * of them count as applications. Window properties come through property(), whose callers check
 * the format before using the bytes. Two results outlive a call: m_owners saves reading unchanged
 * windows again, and m_lastApplications lets windowServerTitles() work on the list the caller
 * already has.
 */
#include "platform/linux/x11/X11ApplicationWindows.h"

#include "platform/linux/x11/DesktopApplicationIdentity.h"
#include "platform/linux/x11/WindowTitleText.h"
#include "platform/linux/x11/X11Display.h"

#include <QSet>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Bounds on what other clients can make us read.
constexpr qsizetype maxWindows = 4096;
constexpr qsizetype maxClassBytes = 512;
// 1024 * 4 = 4096 bytes, enough to fill a title of the longest kept length even if each character
// takes four.
constexpr qsizetype maxTitleBytes = WindowTitleText::maxLength * 4;
constexpr qsizetype maxStates = 64;
// A window or atom is 32 bits on the wire, whatever a long holds here.
constexpr qsizetype wireItemBytes = 4;

// Takes 64 bits so that a value too large for an id is turned away before it is narrowed:
// 4294967295 gives nothing instead of becoming -1.
std::optional<qint32> validProcessId(qint64 value)
{
    if (value <= 0 || value > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return qint32(value);
}

// Up to the first NUL: some clients count the terminator in.
QByteArray firstString(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.first(end);
}

} // namespace

// Atoms and the XRes data are fetched once, here. Without a usable display they stay as
// initialized, and only the process table can contribute later.
X11ApplicationWindows::X11ApplicationWindows(X11Display* display, QByteArray procRoot)
    : m_display(display)
    , m_processTable(std::move(procRoot))
{
    if (!usable()) {
        return;
    }
    Display* x = m_display->handle();
    // False creates an atom nobody has interned yet, so it is still the right one when a window
    // manager or client starts using the name later.
    m_clientListAtom = XInternAtom(x, "_NET_CLIENT_LIST", False);
    m_clientListStackingAtom = XInternAtom(x, "_NET_CLIENT_LIST_STACKING", False);
    m_pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    m_nameAtom = XInternAtom(x, "_NET_WM_NAME", False);
    m_utf8StringAtom = XInternAtom(x, "UTF8_STRING", False);
    m_stateAtom = XInternAtom(x, "_NET_WM_STATE", False);
    m_hiddenAtom = XInternAtom(x, "_NET_WM_STATE_HIDDEN", False);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Client ids (and with them the pid) came with version 1.2.
    m_hasXRes = XResQueryExtension(x, &event, &error) && XResQueryVersion(x, &major, &minor)
                && (major > 1 || (major == 1 && minor >= 2));
    if (m_hasXRes) {
        // Every client's ids share one mask for the client's own part.
        int count = 0;
        XResClient* clients = nullptr;
        // Unlike the client id query, this one returns true on success.
        if (XResQueryClients(x, &count, &clients) && clients) {
            if (count > 0) {
                // The complement keeps the bits that name the client. With a mask of 0x1fffff,
                // window 0x3a00007 & m_clientBits is 0x3a00000, the same for every window of that
                // client.
                m_clientBits = ~clients[0].resource_mask;
            }
            XFree(clients);
        }
    }
    m_display->takeError();
}

// The private readers use m_display without a check, so this must hold before they are called. It
// is asked anew on each look because the display can be lost at any time.
bool X11ApplicationWindows::usable() const
{
    return m_display && !m_display->isLost();
}

// Without a usable display this still lists applications, found by their process names alone.
QList<ApplicationProcess> X11ApplicationWindows::runningApplications()
{
    return snapshot().applications;
}

// Titles by process id, topmost window first, for shown windows of listed applications. A process
// without any such title has no entry.
QHash<qint32, QStringList> X11ApplicationWindows::windowServerTitles()
{
    QHash<qint32, QStringList> titles;
    if (!usable()) {
        return titles;
    }
    // The applications as last listed: a caller lists them first, and one
    // read of every process per look is enough.
    if (!m_lastApplications) {
        // Sets m_lastApplications even when it finds nothing, so the dereference below holds.
        snapshot();
    }
    QSet<qint32> named;
    for (const ApplicationProcess& application : std::as_const(*m_lastApplications)) {
        named.insert(application.processId);
    }
    QList<Window> stacking = windowList(m_clientListStackingAtom);
    // The stacking list runs from the bottom up.
    std::reverse(stacking.begin(), stacking.end());
    const QHash<Window, WindowOwner> owners = ownersOf(stacking);
    for (const Window window : std::as_const(stacking)) {
        // operator[] of a const QHash returns a copy; binding it to a reference keeps it alive for
        // this pass.
        const WindowOwner& owner = owners[window];
        // isShown() comes last because it asks the server, which is wasted on windows that are
        // skipped anyway.
        if (!owner.processId || !named.contains(*owner.processId) || !isShown(window)) {
            continue;
        }
        if (QString title = titleOf(window); !title.isEmpty()) {
            titles[*owner.processId].append(std::move(title));
        }
    }
    return titles;
}

// Unlike windowServerTitles(), this takes hidden windows too, needs no earlier listing, and keeps
// the order of the client list.
QStringList X11ApplicationWindows::accessibilityTitles(qint32 processId)
{
    QStringList titles;
    if (!usable()) {
        return titles;
    }
    const QList<Window> windows = windowList(m_clientListAtom);
    const QHash<Window, WindowOwner> owners = ownersOf(windows);
    for (const Window window : windows) {
        // An empty optional differs from every number, so windows of unknown owner are skipped
        // here as well.
        if (owners[window].processId != processId) {
            continue;
        }
        if (QString title = titleOf(window); !title.isEmpty()) {
            titles.append(std::move(title));
        }
    }
    return titles;
}

// Two passes name the applications: first processes that own windows, with the window's class as a
// further clue, then the remaining ones by sandbox id and executable alone.
X11ApplicationWindows::Snapshot X11ApplicationWindows::snapshot()
{
    Snapshot now;
    if (usable()) {
        now.clientWindows = windowList(m_clientListAtom);
        // Must run before m_owners is replaced below, since it reuses the owners kept from the
        // last look.
        now.owners = ownersOf(now.clientWindows);
    }
    // Windows gone from the list are forgotten.
    m_owners = now.owners;

    // The first identity that yields a bundle id wins, so the order of the list is the order of
    // precedence.
    auto bundleOf = [](const QStringList& identities) {
        for (const QString& identity : identities) {
            if (QString bundleID = DesktopApplicationIdentity::bundleID(identity); !bundleID.isEmpty()) {
                return bundleID;
            }
        }
        return QString();
    };
    // Whether a process has ended matters only for those that can be listed.
    QSet<qint32> windowOwners;
    for (const WindowOwner& owner : std::as_const(now.owners)) {
        if (owner.processId) {
            windowOwners.insert(*owner.processId);
        }
    }
    // The callback only chooses whose state is read again; unwatched processes are returned too. A
    // window owner is watched even if its own names lead nowhere, as its window class may still
    // identify it.
    now.processes = m_processTable.read([&](const ProcessTable::Process& process) {
        return windowOwners.contains(process.processId)
               || !bundleOf({process.flatpakID, process.executableName}).isEmpty();
    });
    QSet<qint32> listed;
    QSet<QString> liveBundles;
    // An ended process is listed but does not claim its bundle, so a live windowless process of
    // the same application can still be listed in the second pass.
    auto list = [&](const QString& bundleID, const ProcessTable::Process& process) {
        listed.insert(process.processId);
        now.applications.append({bundleID, process.processId, process.ended});
        if (!process.ended) {
            liveBundles.insert(bundleID);
        }
    };

    // Applications with windows, in the order their first window appeared.
    for (const Window window : std::as_const(now.clientWindows)) {
        const WindowOwner& owner = now.owners[window];
        if (!owner.processId || listed.contains(*owner.processId)) {
            continue;
        }
        // The table holds only this user's processes, so a window of another user's process, or of
        // one already gone, is passed over.
        const auto process = now.processes.constFind(*owner.processId);
        if (process == now.processes.cend()) {
            continue;
        }
        // The executable name decides only when neither the sandbox id nor the window's class
        // yields a bundle id.
        const QString bundleID =
            bundleOf({process->flatpakID, owner.className, owner.instanceName, process->executableName});
        // A process that stays unnamed is not marked as listed, so its next window, perhaps with
        // another class, gets its own try.
        if (!bundleID.isEmpty()) {
            list(bundleID, *process);
        }
    }

    // Then those without a window, by start; one per application, as its
    // helper processes share its name.
    QList<ProcessTable::Process> windowless;
    for (const ProcessTable::Process& process : std::as_const(now.processes)) {
        if (!listed.contains(process.processId) && !process.ended) {
            windowless.append(process);
        }
    }
    // The hash has no useful order. Ids break ties to keep the result stable: starts 900, 400, 400
    // with ids 10, 31, 30 come out as 30, 31, 10.
    std::sort(windowless.begin(), windowless.end(), [](const auto& a, const auto& b) {
        return a.startTime != b.startTime ? a.startTime < b.startTime : a.processId < b.processId;
    });
    for (const ProcessTable::Process& process : std::as_const(windowless)) {
        const QString bundleID = bundleOf({process.flatpakID, process.executableName});
        // list() claims the bundle at once: of two processes of one application started at 400 and
        // 410, the first is listed and the second skipped, and both are skipped if a live one has
        // a window.
        if (!bundleID.isEmpty() && !liveBundles.contains(bundleID)) {
            list(bundleID, process);
        }
    }
    m_lastApplications = now.applications;
    return now;
}

QList<X11ApplicationWindows::Window> X11ApplicationWindows::windowList(Atom name)
{
    QList<Window> windows;
    const auto list = property(DefaultRootWindow(m_display->handle()), name, maxWindows * wireItemBytes);
    if (!list || list->type != XA_WINDOW || list->format != 32) {
        return windows;
    }
    // The bytes hold longs, not wire items: three windows take 24 bytes where a long has 8.
    const qsizetype count = list->bytes.size() / qsizetype(sizeof(unsigned long));
    // An empty list (no client yet) has no data to copy.
    if (count == 0) {
        return windows;
    }
    windows.resize(count);
    std::memcpy(windows.data(), list->bytes.constData(), size_t(count) * sizeof(unsigned long));
    // 0 is None, not a window, and asking the server about it would only fail.
    windows.removeAll(0);
    return windows;
}

// Every window passed in gets an entry, if only an empty one, so callers may index the result
// without checking. The processes are asked for on every call, because that is what reveals a
// window id reused by another client.
QHash<X11ApplicationWindows::Window, X11ApplicationWindows::WindowOwner>
X11ApplicationWindows::ownersOf(const QList<Window>& windows)
{
    const QHash<Window, qint32> clients = clientProcessesOf(windows);
    QHash<Window, WindowOwner> owners;
    for (const Window window : windows) {
        if (owners.contains(window)) {
            continue;
        }
        const std::optional<qint32> client =
            clients.contains(window) ? std::optional(clients.value(window)) : std::nullopt;
        const auto known = m_owners.constFind(window);
        // Read again unless the same process still holds the id.
        if (known == m_owners.cend() || !client || known->clientProcessId != client || !known->hasClass) {
            // Without an answer from the server nothing shows that the id still belongs to the
            // same client, and a missing WM_CLASS may be set later, so both cases are read again
            // each time.
            m_owners.insert(window, readOwner(window, client));
        }
        // Looked up afresh, since the insertion may have invalidated `known`.
        owners.insert(window, m_owners.value(window));
    }
    return owners;
}

X11ApplicationWindows::WindowOwner X11ApplicationWindows::readOwner(Window window,
                                                                    std::optional<qint32> clientProcessId)
{
    WindowOwner owner;
    if (const auto hint = property(window, XA_WM_CLASS, maxClassBytes); hint && hint->format == 8) {
        // "instance\0class\0"
        owner.hasClass = true;
        // Splitting gives "instance", "class" and an empty rest; value() returns an empty text for
        // a part that is missing.
        const QList<QByteArray> parts = hint->bytes.split('\0');
        owner.instanceName = WindowTitleText::fromLatin1(parts.value(0));
        owner.className = WindowTitleText::fromLatin1(parts.value(1));
    }
    // Kept apart from processId, so that ownersOf() compares the server's answers and not the
    // window's own claim.
    owner.clientProcessId = clientProcessId;
    owner.processId = clientProcessId;
    if (!owner.processId) {
        // The size must match exactly: where a long has 8 bytes, two wire items may be read, and a
        // property holding two values yields 16 bytes and is rejected.
        if (const auto pid = property(window, m_pidAtom, sizeof(long));
            pid && pid->type == XA_CARDINAL && pid->format == 32 && pid->bytes.size() == sizeof(unsigned long)) {
            unsigned long value = 0;
            std::memcpy(&value, pid->bytes.constData(), sizeof value);
            // The upper half of a 64-bit long may be mere sign extension. Masked, 0xffffffff is
            // 4294967295, which validProcessId() refuses.
            owner.processId = validProcessId(qint64(value & 0xffffffffUL));
        }
    }
    return owner;
}

QHash<X11ApplicationWindows::Window, qint32> X11ApplicationWindows::clientProcessesOf(const QList<Window>& windows)
{
    QHash<Window, qint32> processes;
    if (!m_hasXRes || m_clientBits == 0 || windows.isEmpty()) {
        return processes;
    }
    // One question per client: the server answers once per client, named by
    // the base its ids share.
    QSet<Window> bases;
    std::vector<XResClientIdSpec> specs;
    for (const Window window : windows) {
        if (const Window base = window & m_clientBits; !bases.contains(base)) {
            bases.insert(base);
            specs.push_back({base, XRES_CLIENT_ID_PID_MASK});
        }
    }
    long count = 0;
    XResClientIdValue* values = nullptr;
    QHash<Window, qint32> byBase;
    if (XResQueryClientIds(m_display->handle(), long(specs.size()), specs.data(), &count, &values) == Success) {
        for (long i = 0; i < count; ++i) {
            if (XResGetClientIdType(&values[i]) != XRES_CLIENT_ID_PID) {
                continue;
            }
            // -1 when the server does not know it (a remote client).
            if (const std::optional<qint32> processId = validProcessId(XResGetClientPid(&values[i]))) {
                // Masked like the question, so the key matches whichever id of the client the
                // answer carries.
                byBase.insert(values[i].spec.client & m_clientBits, *processId);
            }
        }
        XResClientIdsDestroy(count, values);
    } else {
        m_display->takeError();
    }
    for (const Window window : windows) {
        // A window whose client has no valid id is left out; ownersOf() then falls back on
        // _NET_WM_PID.
        if (const auto processId = byBase.constFind(window & m_clientBits); processId != byBase.cend()) {
            processes.insert(window, *processId);
        }
    }
    return processes;
}

// Prefers _NET_WM_NAME; if that is missing, of another type or empty, WM_NAME is decoded according
// to its type.
QString X11ApplicationWindows::titleOf(Window window)
{
    if (const auto name = property(window, m_nameAtom, maxTitleBytes);
        name && name->type == m_utf8StringAtom && name->format == 8) {
        if (QString title = WindowTitleText::fromUtf8(firstString(name->bytes)); !title.isEmpty()) {
            return title;
        }
    }
    const auto name = property(window, XA_WM_NAME, maxTitleBytes);
    if (!name || name->format != 8 || name->bytes.isEmpty()) {
        return {};
    }
    if (name->type == XA_STRING) {
        return WindowTitleText::fromLatin1(firstString(name->bytes));
    }
    if (name->type == m_utf8StringAtom) {
        return WindowTitleText::fromUtf8(firstString(name->bytes));
    }
    // COMPOUND_TEXT and the like: Xlib converts.
    XTextProperty text {reinterpret_cast<unsigned char*>(const_cast<char*>(name->bytes.constData())), name->type, 8,
                        static_cast<unsigned long>(name->bytes.size())};
    char** list = nullptr;
    int count = 0;
    QString title;
    // A positive result counts characters that could not be converted and still comes with a list;
    // only negative ones are failures.
    if (Xutf8TextPropertyToTextList(m_display->handle(), &text, &list, &count) >= Success && list) {
        if (count > 0 && list[0]) {
            title = WindowTitleText::fromUtf8(QByteArray(list[0]));
        }
        XFreeStringList(list);
    }
    return title;
}

bool X11ApplicationWindows::isShown(Window window)
{
    XWindowAttributes attributes {};
    // The window may have closed since it was listed; it then counts as not shown.
    if (!XGetWindowAttributes(m_display->handle(), window, &attributes)) {
        m_display->takeError();
        return false;
    }
    if (attributes.map_state != IsViewable) {
        return false;
    }
    const auto state = property(window, m_stateAtom, maxStates * wireItemBytes);
    // Without a state list nothing says the window is hidden, so being viewable is enough.
    if (!state || state->type != XA_ATOM || state->format != 32) {
        return true;
    }
    const auto* atoms = reinterpret_cast<const unsigned long*>(state->bytes.constData());
    const qsizetype count = state->bytes.size() / qsizetype(sizeof(unsigned long));
    // Catches windows that are minimized yet still mapped. An empty list finds nothing and so
    // reads as shown.
    return std::find(atoms, atoms + count, m_hiddenAtom) == atoms + count;
}

// Returns at most the first maxBytes of a property, in Xlib's memory layout, or nothing if it is
// unset or the request failed. Any type is accepted, so callers must check type and format
// themselves.
std::optional<X11ApplicationWindows::Property> X11ApplicationWindows::property(Window window, Atom name,
                                                                               qsizetype maxBytes)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units whatever the format.
    const long units = long((maxBytes + 3) / 4);
    const int status = XGetWindowProperty(m_display->handle(), window, name, 0, units, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data);
    if (status != Success) {
        // The window is gone: that error is ours, not the next caller's.
        m_display->takeError();
        return std::nullopt;
    }
    std::optional<Property> read;
    if (data && type != 0) {
        // Xlib hands 32-bit items out as longs, 16-bit ones as shorts.
        const size_t itemSize = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        // maxBytes bounds the wire size, and the copy can be larger: 16384 bytes are 4096 windows,
        // or 32768 bytes as 8-byte longs. The minimum matters for 8-bit data, where a limit of 5
        // is rounded up to 8 bytes asked for.
        const qsizetype size = qsizetype(std::min<unsigned long>(items, (unsigned long)maxBytes) * itemSize);
        read = Property {type, format, QByteArray(reinterpret_cast<const char*>(data), size)};
    }
    if (data) {
        // The QByteArray made its own copy, so Xlib's buffer is released whether or not it was
        // used.
        XFree(data);
    }
    return read;
}
