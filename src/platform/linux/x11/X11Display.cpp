#include "platform/linux/x11/X11Display.h"

#include <QHash>
#include <QMutex>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <vector>

namespace {

// Errors arrive through one process-wide handler; they are kept per connection so
// that one connection's failures never answer another's checks.
struct ErrorLog
{
    QMutex mutex;
    QHash<Display*, X11Display::Error> firstError;
    bool handlerInstalled = false;
};

ErrorLog& errorLog()
{
    static ErrorLog log;
    return log;
}

int recordError(Display* display, XErrorEvent* event)
{
    ErrorLog& log = errorLog();
    const QMutexLocker lock(&log.mutex);
    // The first error since the caller's last check is the one that explains a failure.
    if (!log.firstError.contains(display)) {
        log.firstError.insert(
            display, {event->error_code, event->request_code, event->minor_code, event->resourceid, event->serial});
    }
    return 0;
}

// Xlib's default handler prints and lets the exit handler decide; ours only stays quiet
// for connections we know are lost.
int quietIoError(Display*)
{
    return 0;
}

// Which object each connection is, for Xlib's callbacks that name only the connection.
struct OpenDisplays
{
    QMutex mutex;
    QHash<Display*, X11Display*> byHandle;
};

OpenDisplays& openDisplays()
{
    static OpenDisplays open;
    return open;
}

void installHandlers()
{
    ErrorLog& log = errorLog();
    const QMutexLocker lock(&log.mutex);
    if (!log.handlerInstalled) {
        XSetErrorHandler(recordError);
        XSetIOErrorHandler(quietIoError);
        log.handlerInstalled = true;
    }
}

} // namespace

std::unique_ptr<X11Display> X11Display::open(const QByteArray& name)
{
    installHandlers();
    Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display) {
        return nullptr;
    }
    return std::unique_ptr<X11Display>(new X11Display(display));
}

X11Display::X11Display(Display* display)
    : m_display(display)
    , m_notifier(new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this))
{
    XSetIOErrorExitHandler(m_display, &X11Display::onConnectionLost, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Display::dispatchPending);
    {
        OpenDisplays& open = openDisplays();
        const QMutexLocker lock(&open.mutex);
        open.byHandle.insert(m_display, this);
    }
    XSetAfterFunction(m_display, &X11Display::afterRequest);
}

X11Display::~X11Display()
{
    delete m_notifier;
    {
        OpenDisplays& open = openDisplays();
        const QMutexLocker lock(&open.mutex);
        open.byHandle.remove(m_display);
    }
    {
        ErrorLog& log = errorLog();
        const QMutexLocker lock(&log.mutex);
        log.firstError.remove(m_display);
    }
    // Closing a dead connection would only raise the I/O error again.
    if (!m_lost) {
        XCloseDisplay(m_display);
    }
}

std::optional<X11Display::Error> X11Display::sync()
{
    if (!m_lost) {
        XSync(m_display, False);
    }
    std::optional<Error> error = takeError();
    // XSync reads whatever the server sent meanwhile into Xlib's queue, where the socket
    // notifier cannot see it.
    dispatchPending();
    return error;
}

std::optional<X11Display::Error> X11Display::takeError()
{
    ErrorLog& log = errorLog();
    const QMutexLocker lock(&log.mutex);
    const auto found = log.firstError.constFind(m_display);
    if (found == log.firstError.cend()) {
        return std::nullopt;
    }
    const Error error = *found;
    log.firstError.erase(found);
    return error;
}

void X11Display::dispatchPending()
{
    // A listener that syncs from inside `event` would otherwise re-enter here.
    if (m_dispatching) {
        return;
    }
    m_dispatching = true;
    while (!m_lost && XPending(m_display) > 0) {
        XEvent xevent;
        XNextEvent(m_display, &xevent);
        // An extension event's data can be fetched once only, so it is done here for
        // every listener.
        const bool hasData = XGetEventData(m_display, &xevent.xcookie);
        emit event(&xevent);
        if (hasData) {
            XFreeEventData(m_display, &xevent.xcookie);
        }
    }
    m_dispatching = false;
}

// Any reply (a property read, a query) comes after the events the server sent before
// it, which Xlib then reads into its queue, where the socket notifier no longer sees
// them: after every request, what is queued is handed on at the next turn of the loop.
int X11Display::afterRequest(Display* display)
{
    X11Display* self = nullptr;
    {
        OpenDisplays& open = openDisplays();
        const QMutexLocker lock(&open.mutex);
        self = open.byHandle.value(display);
    }
    if (self && !self->m_lost && !self->m_dispatching && XEventsQueued(display, QueuedAlready) > 0
        && !self->m_dispatchQueued.exchange(true)) {
        QMetaObject::invokeMethod(
            self,
            [self] {
                self->m_dispatchQueued = false;
                self->dispatchPending();
            },
            Qt::QueuedConnection);
    }
    return 0;
}

void X11Display::onConnectionLost(Display*, void* self)
{
    static_cast<X11Display*>(self)->markLost();
}

void X11Display::markLost()
{
    if (m_lost) {
        return;
    }
    m_lost = true;
    m_notifier->setEnabled(false);
    // We are inside an Xlib call here: listeners hear of it once that call has returned.
    QMetaObject::invokeMethod(this, &X11Display::connectionLost, Qt::QueuedConnection);
}

std::optional<int> X11Display::xinput2Opcode()
{
    if (!m_xinput2Queried) {
        m_xinput2Queried = true;
        int opcode = 0;
        int eventBase = 0;
        int errorBase = 0;
        if (!m_lost && XQueryExtension(m_display, "XInputExtension", &opcode, &eventBase, &errorBase)) {
            // The server answers with the version both sides speak, which may be older.
            int major = 2;
            int minor = 2;
            if (XIQueryVersion(m_display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2))) {
                m_xinput2Opcode = opcode;
            }
        }
        // Round trips leave what else the server sent in Xlib's queue.
        QMetaObject::invokeMethod(this, &X11Display::dispatchPending, Qt::QueuedConnection);
    }
    return m_xinput2Opcode;
}

bool X11Display::selectRootXInput2Events(std::initializer_list<int> types)
{
    if (!xinput2Opcode()) {
        return false;
    }
    for (const int type : types) {
        ++m_rootXInput2Selections[type];
    }
    applyRootXInput2Selection();
    return true;
}

void X11Display::deselectRootXInput2Events(std::initializer_list<int> types)
{
    if (!xinput2Opcode()) {
        return;
    }
    for (const int type : types) {
        const auto found = m_rootXInput2Selections.find(type);
        if (found != m_rootXInput2Selections.end() && --*found == 0) {
            m_rootXInput2Selections.erase(found);
        }
    }
    applyRootXInput2Selection();
}

namespace {

// The core event masks run from KeyPressMask (bit 0) to OwnerGrabButtonMask (bit 24).
constexpr int coreEventMaskBits = 25;

} // namespace

void X11Display::selectRootEvents(long mask)
{
    for (int bit = 0; bit < coreEventMaskBits; ++bit) {
        if (mask & (1L << bit)) {
            ++m_rootSelections[bit];
        }
    }
    applyRootSelection();
}

void X11Display::deselectRootEvents(long mask)
{
    for (int bit = 0; bit < coreEventMaskBits; ++bit) {
        const auto found = m_rootSelections.find(bit);
        if ((mask & (1L << bit)) && found != m_rootSelections.end() && --*found == 0) {
            m_rootSelections.erase(found);
        }
    }
    applyRootSelection();
}

void X11Display::applyRootSelection()
{
    if (m_lost) {
        return;
    }
    // A selection replaces the connection's previous one for the window: always the union.
    long mask = NoEventMask;
    for (auto it = m_rootSelections.cbegin(); it != m_rootSelections.cend(); ++it) {
        mask |= 1L << it.key();
    }
    XSelectInput(m_display, DefaultRootWindow(m_display), mask);
    XFlush(m_display);
}

void X11Display::applyRootXInput2Selection()
{
    if (m_lost) {
        return;
    }
    // A selection replaces the connection's previous one for the window and devices, so
    // it is always the union of what every user asked for.
    std::vector<unsigned char> mask(XIMaskLen(XI_LASTEVENT), 0);
    for (auto it = m_rootXInput2Selections.cbegin(); it != m_rootXInput2Selections.cend(); ++it) {
        XISetMask(mask.data(), it.key());
    }
    XIEventMask selection {XIAllMasterDevices, int(mask.size()), mask.data()};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &selection, 1);
    // In effect once we return, also for input other clients make right after.
    XSync(m_display, False);
    QMetaObject::invokeMethod(this, &X11Display::dispatchPending, Qt::QueuedConnection);
}
