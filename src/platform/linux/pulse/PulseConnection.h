#pragma once

#include <QList>

#include <chrono>
#include <functional>
#include <pulse/pulseaudio.h>

class QObject;
class QThread;
struct pa_glib_mainloop;

// This process's one connection to the sound server, shared by the source
// directory and every recording. libpulse's loop runs on a thread of ours,
// the speech-io thread, in the GLib main context that Qt's event dispatcher
// runs there: a capture buffer wakes that one thread, whose handlers pass it
// to the mixer or the speech client living there, in the order it came.
//
// Every libpulse object is touched on that thread only; other threads reach
// it through post() and run().
class PulseConnection
{
public:
    // Gets the connected context, or null and the libpulse error code when the
    // server cannot be reached in time.
    using ReadyHandler = std::function<void(pa_context* context, int error)>;

    // `loopThread` must be running now, and still run when the connection is
    // destroyed, or have finished for good by then.
    explicit PulseConnection(QThread* loopThread, std::chrono::milliseconds timeout = std::chrono::seconds(3));
    ~PulseConnection();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // The longest a wait for the server lasts.
    std::chrono::milliseconds timeout() const { return m_timeout; }
    bool isLoopThread() const;

    // Any thread: runs `work` on the loop thread, after what was posted before.
    void post(std::function<void()> work);
    // Any thread: runs `work` on the loop thread and returns once it has run;
    // at once when called there, and here when the loop thread has finished.
    void run(const std::function<void()>& work);

    // Loop thread: the loop's timers. Null when the thread runs no GLib main
    // context, which leaves the server out of reach.
    pa_mainloop_api* api() const { return m_api; }
    // Loop thread: hands `ready` the connected context, connecting first when
    // there is none or the last one died (the server may have restarted). At
    // once when the context is ready already.
    void whenConnected(ReadyHandler ready);

    // Loop thread: `changed` runs with the context whenever the server's
    // defaults (its default output or input) change, until
    // removeServerListener() with the id.
    using ServerChanged = std::function<void(pa_context* context)>;
    int addServerListener(ServerChanged changed);
    void removeServerListener(int id);

    // Loop thread: a timer that calls `expired` once the time-out has passed;
    // cancelTimer() frees it, fired or not, and clears the pointer.
    pa_time_event* startTimer(pa_time_event_cb_t expired, void* userdata);
    void cancelTimer(pa_time_event*& timer);

    // The context's last error, or a time-out when it reports none.
    static int lastError(pa_context* context);

private:
    struct ServerListener
    {
        int id;
        ServerChanged changed;
    };

    void startLoop();
    void stopLoop();
    void connectContext();
    void contextStateChanged();
    void serverChanged();
    void settleWaiters(pa_context* context, int error);
    void subscribeToServer();
    void dropContext();

    const std::chrono::milliseconds m_timeout;
    QThread* const m_thread;
    // Lives on the loop thread and receives the work posted there.
    QObject* m_receiver = nullptr;
    pa_glib_mainloop* m_mainloop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_connectTimer = nullptr;
    QList<ReadyHandler> m_waiters;
    QList<ServerListener> m_serverListeners;
    int m_nextListenerId = 1;
    bool m_subscribed = false;
};
