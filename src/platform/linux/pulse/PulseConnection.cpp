#include "platform/linux/pulse/PulseConnection.h"

#include <sys/time.h>

namespace {

constexpr auto applicationName = "Tamso Rorev";
constexpr auto applicationId = "com.tamso.rorev";

struct Deadline
{
    pa_threaded_mainloop* mainloop;
    bool expired = false;
};

} // namespace

PulseConnection::Lock::Lock(PulseConnection& connection)
    : m_mainloop(connection.m_mainloop)
{
    pa_threaded_mainloop_lock(m_mainloop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_mainloop);
}

PulseConnection::PulseConnection(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
    , m_mainloop(pa_threaded_mainloop_new())
{
    pa_threaded_mainloop_set_name(m_mainloop, "pulse");
    pa_threaded_mainloop_start(m_mainloop);
}

PulseConnection::~PulseConnection()
{
    pa_threaded_mainloop_lock(m_mainloop);
    dropContext();
    pa_threaded_mainloop_unlock(m_mainloop);
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

pa_mainloop_api* PulseConnection::api() const
{
    return pa_threaded_mainloop_get_api(m_mainloop);
}

bool PulseConnection::isLoopThread() const
{
    return pa_threaded_mainloop_in_thread(m_mainloop) != 0;
}

pa_context* PulseConnection::context(int* error)
{
    if (m_context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
        dropContext();
    }
    if (!m_context) {
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, applicationName);
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, applicationId);
        m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_mainloop), applicationName, properties);
        pa_proplist_free(properties);
        if (!m_context) {
            *error = PA_ERR_INTERNAL;
            return nullptr;
        }
        pa_context_set_state_callback(
            m_context, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->wake(); }, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            *error = lastError(m_context);
            dropContext();
            return nullptr;
        }
    }
    const auto settled = [this] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    waitUntil(settled);
    if (pa_context_get_state(m_context) == PA_CONTEXT_READY) {
        return m_context;
    }
    *error = settled() ? lastError(m_context) : PA_ERR_TIMEOUT;
    // Whether it failed or hangs, the next caller starts over.
    dropContext();
    return nullptr;
}

bool PulseConnection::finish(pa_operation* operation)
{
    if (!operation) {
        return false;
    }
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* self) { static_cast<PulseConnection*>(self)->wake(); }, this);
    const bool done = waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    const bool completed = done && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!done) {
        // After this its callback never runs, so the caller's result may go away.
        pa_operation_cancel(operation);
    }
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return completed;
}

bool PulseConnection::waitUntil(const std::function<bool()>& done)
{
    if (done()) {
        return true;
    }
    Deadline deadline {m_mainloop};
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(std::chrono::microseconds(m_timeout).count()));
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    pa_time_event* timer = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
            auto* deadline = static_cast<Deadline*>(userdata);
            deadline->expired = true;
            pa_threaded_mainloop_signal(deadline->mainloop, 0);
        },
        &deadline);
    bool result = done();
    while (!result && !deadline.expired) {
        pa_threaded_mainloop_wait(m_mainloop);
        result = done();
    }
    api->time_free(timer);
    return result;
}

void PulseConnection::wake()
{
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

int PulseConnection::lastError(pa_context* context)
{
    const int error = context ? pa_context_errno(context) : PA_ERR_TIMEOUT;
    return error != PA_OK ? error : PA_ERR_TIMEOUT;
}

void PulseConnection::dropContext()
{
    if (!m_context) {
        return;
    }
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}
