#pragma once

#include <chrono>
#include <functional>
#include <pulse/pulseaudio.h>

// This process's one connection to the sound server: a libpulse threaded
// mainloop and its context, shared by the source directory and every
// recording. Whoever touches a libpulse object holds the lock; callbacks run
// on the loop's own thread with the lock already held, so they never take it.
class PulseConnection
{
public:
    explicit PulseConnection(std::chrono::milliseconds timeout = std::chrono::seconds(3));
    ~PulseConnection();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    class Lock
    {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();

        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_mainloop;
    };

    // The longest any wait for the server lasts.
    std::chrono::milliseconds timeout() const { return m_timeout; }
    pa_mainloop_api* api() const;
    // On the loop's thread nothing may wait for the server: it would wait for itself.
    bool isLoopThread() const;

    // Lock held, off the loop thread: the connected context, connecting first
    // when there is none or the last one died (the server may have restarted).
    // Null when the server cannot be reached in time; *error then holds why.
    pa_context* context(int* error);

    // Lock held, off the loop thread: waits for the operation within the
    // time-out, cancelling it when time runs out. Takes the reference.
    // True when it ran to completion.
    bool finish(pa_operation* operation);

    // Lock held, off the loop thread: waits until done() holds or the time-out.
    bool waitUntil(const std::function<bool()>& done);

    // From the loop thread: wakes every waitUntil() to check again.
    void wake();

    // The context's last error, or a time-out when it reports none.
    static int lastError(pa_context* context);

private:
    void dropContext();

    const std::chrono::milliseconds m_timeout;
    pa_threaded_mainloop* m_mainloop;
    pa_context* m_context = nullptr;
};
