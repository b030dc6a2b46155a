#include "platform/linux/X11Display.h"

#include <QHash>
#include <QMutex>
#include <QSocketNotifier>

#include <X11/Xlib.h>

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
}

X11Display::~X11Display()
{
    delete m_notifier;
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
        emit event(&xevent);
    }
    m_dispatching = false;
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
