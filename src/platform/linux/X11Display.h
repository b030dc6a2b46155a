#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>

// Xlib's types, without pulling Xlib's macros (None, Bool, Status…) into every includer.
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

class QSocketNotifier;

// The app's own Xlib connection, apart from Qt's xcb one: grabs, synthetic keys and
// window queries must not disturb the toolkit's connection, nor its event handling ours.
//
// X errors are never fatal here: a process-wide handler records the last error per
// display, and callers that care check it after `sync()`. A lost server does not end
// the process either (libX11 1.8's exit handler): the connection is marked lost,
// `connectionLost` is emitted once, and every later call on it is a no-op.
//
// Events are read through a socket notifier on the thread that opened the display and
// handed to every listener of `event`; `sync()` drains what it leaves in Xlib's queue.
class X11Display : public QObject
{
    Q_OBJECT

public:
    // One X protocol error, as Xlib reported it.
    struct Error
    {
        unsigned char errorCode = 0;
        unsigned char requestCode = 0;
        unsigned char minorCode = 0;
        unsigned long resourceId = 0;
        unsigned long serial = 0;
    };

    // Opens `name`, or $DISPLAY when empty. Null when no X server answers (for instance a
    // Wayland-only session).
    static std::unique_ptr<X11Display> open(const QByteArray& name = {});
    ~X11Display() override;

    Display* handle() const { return m_display; }
    bool isLost() const { return m_lost; }

    // Round trip to the server; returns the first error raised since the last `takeError`
    // or `sync` (and forgets it), then dispatches the events the round trip queued.
    std::optional<Error> sync();
    // The first error recorded since the last call, forgotten by the call.
    std::optional<Error> takeError();
    // Reads and dispatches every event already received.
    void dispatchPending();

signals:
    // Every event of this connection, in the order the server sent them. Listeners
    // filter by type and window; the pointer is valid during the emission only.
    void event(const XEvent* event);
    void connectionLost();

private:
    explicit X11Display(Display* display);
    void markLost();
    // libX11's exit handler: called instead of exit() when the server goes away.
    static void onConnectionLost(Display* display, void* self);

    Display* m_display = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    bool m_lost = false;
    bool m_dispatching = false;
};
