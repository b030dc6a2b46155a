#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <atomic>
#include <initializer_list>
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
// handed to every listener of `event`; `sync()` drains what it leaves in Xlib's queue,
// and what other round trips leave there is handed on at the loop's next turn.
// Events of extensions (XInput 2) arrive with their data already fetched.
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

    // The major opcode of XInput 2.2, announced to the server on first use; null when the
    // server has no XInput 2.2 (raw events that reach us during grabs need 2.1 or later).
    std::optional<int> xinput2Opcode();
    // Adds XInput 2 event types (XI_RawKeyPress, …) of the master devices to those this
    // connection selects on the root window, or takes them away again; in effect when the
    // call returns. Selections are counted per type, so each user takes away only what it
    // added. False without XInput 2.
    bool selectRootXInput2Events(std::initializer_list<int> types);
    void deselectRootXInput2Events(std::initializer_list<int> types);
    // Adds core event masks (PropertyChangeMask, …) to those this connection selects on
    // the root window, or takes them away again; counted per bit like the above. The
    // request goes out before any later one of this connection, so a message sent after
    // it finds the selection in place.
    void selectRootEvents(long mask);
    void deselectRootEvents(long mask);

signals:
    // Every event of this connection, in the order the server sent them. Listeners
    // filter by type and window; the pointer is valid during the emission only.
    void event(const XEvent* event);
    void connectionLost();

private:
    explicit X11Display(Display* display);
    void markLost();
    void applyRootXInput2Selection();
    void applyRootSelection();
    // libX11's exit handler: called instead of exit() when the server goes away.
    static void onConnectionLost(Display* display, void* self);
    // Called by Xlib after each request on a connection of ours.
    static int afterRequest(Display* display);

    Display* m_display = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    bool m_lost = false;
    bool m_dispatching = false;
    std::atomic_bool m_dispatchQueued = false;
    bool m_xinput2Queried = false;
    std::optional<int> m_xinput2Opcode;
    QHash<int, int> m_rootXInput2Selections; // event type → number of users
    QHash<int, int> m_rootSelections; // event mask bit → number of users
};
