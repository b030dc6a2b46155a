/*
 * Keeps one libpulse context alive on a Qt thread's GLib loop and connects it on demand. Callers
 * queue in whenConnected(); the first one starts the connection, and the state callback or the
 * connect timer then settles all who wait with the context or an error. A context that fails is
 * dropped, and the next whenConnected() makes a new one, while server listeners stay registered
 * and are subscribed again once it is ready. Apart from post(), run() and isLoopThread(), the
 * methods rely on running on the loop thread, which is why their state has no lock.
 */
#include "platform/linux/pulse/PulseConnection.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <glib.h>
#include <pulse/glib-mainloop.h>
#include <sys/time.h>

Q_LOGGING_CATEGORY(lcPulse, "tamso.pulse", QtWarningMsg)

namespace {

constexpr auto applicationName = "Tamso Rorev";
constexpr auto applicationId = "com.tamso.rorev";

} // namespace

PulseConnection::PulseConnection(QThread* loopThread, std::chrono::milliseconds timeout)
    : m_timeout(timeout)
    , m_thread(loopThread)
    , m_receiver(new QObject)
{
    Q_ASSERT(loopThread->isRunning());
    m_receiver->moveToThread(loopThread);
    // The receiver must have moved first, since run() delivers through it. The constructor returns
    // only once m_api is set or the loop has been found unusable.
    run([this] { startLoop(); });
}

PulseConnection::~PulseConnection()
{
    run([this] {
        stopLoop();
        if (isLoopThread() && m_thread->isRunning()) {
            // It may be delivering this very call.
            m_receiver->deleteLater();
        } else {
            delete m_receiver;
        }
    });
}

bool PulseConnection::isLoopThread() const
{
    return QThread::currentThread() == m_thread;
}

void PulseConnection::post(std::function<void()> work)
{
    // Queued even when called on the loop thread, so the work never runs inside the caller.
    QMetaObject::invokeMethod(m_receiver, std::move(work), Qt::QueuedConnection);
}

void PulseConnection::run(const std::function<void()>& work)
{
    // A blocking call from the loop thread to itself would deadlock, and a finished thread would
    // never deliver it, so both cases run the work directly.
    if (isLoopThread() || m_thread->isFinished()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_receiver, work, Qt::BlockingQueuedConnection);
}

void PulseConnection::startLoop()
{
    // Qt runs its own GLib main context on every thread unless told not to
    // (QT_NO_GLIB); without one nothing would ever run libpulse's sources.
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Returning here leaves m_api null, which whenConnected() reports as PA_ERR_NOTSUPPORTED.
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
        qCWarning(lcPulse) << "the thread" << m_thread->objectName()
                           << "runs no GLib main loop (is QT_NO_GLIB set?): no sound server";
        return;
    }
    GMainContext* context = g_main_context_ref_thread_default();
    m_mainloop = pa_glib_mainloop_new(context);
    // The GLib main loop wrapper holds its own reference to the context, so ours can go.
    g_main_context_unref(context);
    m_api = pa_glib_mainloop_get_api(m_mainloop);
}

void PulseConnection::stopLoop()
{
    // The context and its timer go first because both still use m_api; the main loop behind them
    // is freed last.
    dropContext();
    settleWaiters(nullptr, PA_ERR_CONNECTIONTERMINATED);
    m_serverListeners.clear();
    if (m_mainloop) {
        pa_glib_mainloop_free(m_mainloop);
        m_mainloop = nullptr;
        m_api = nullptr;
    }
}

void PulseConnection::whenConnected(ReadyHandler ready)
{
    Q_ASSERT(isLoopThread());
    if (!m_api) {
        ready(nullptr, PA_ERR_NOTSUPPORTED);
        return;
    }
    if (m_context) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) {
            ready(m_context, PA_OK);
            return;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            dropContext();
        }
    }
    // A caller that comes while the context is still connecting only joins the queue; the pending
    // attempt settles it with the others.
    m_waiters.append(std::move(ready));
    if (!m_context) {
        connectContext();
    }
}

void PulseConnection::connectContext()
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, applicationName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, applicationId);
    m_context = pa_context_new_with_proplist(m_api, applicationName, properties);
    pa_proplist_free(properties);
    if (!m_context) {
        settleWaiters(nullptr, PA_ERR_INTERNAL);
        return;
    }
    pa_context_set_state_callback(
        m_context, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->contextStateChanged(); }, this);
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context*, pa_subscription_event_type_t event, uint32_t, void* self) {
            if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER) {
                static_cast<PulseConnection*>(self)->serverChanged();
            }
        },
        this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        // The error is read before dropContext() clears m_context. Both calls also accept a null
        // context, in case the state callback dropped it during the connect call.
        const int error = lastError(m_context);
        dropContext();
        settleWaiters(nullptr, error);
        return;
    }
    m_connectTimer = startTimer(
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
            // A server that hangs: the next caller starts over.
            auto* connection = static_cast<PulseConnection*>(self);
            connection->dropContext();
            connection->settleWaiters(nullptr, PA_ERR_TIMEOUT);
        },
        this);
}

void PulseConnection::contextStateChanged()
{
    const pa_context_state_t state = pa_context_get_state(m_context);
    if (state == PA_CONTEXT_READY) {
        // Without this the timer would later drop a context that is in use.
        cancelTimer(m_connectTimer);
        subscribeToServer();
        settleWaiters(m_context, PA_OK);
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        // Failed, or the server went away: its streams end with it.
        const int error = lastError(m_context);
        dropContext();
        settleWaiters(nullptr, error);
    }
}

void PulseConnection::settleWaiters(pa_context* context, int error)
{
    // A waiter may wait again.
    const QList<ReadyHandler> waiters = std::exchange(m_waiters, {});
    for (const ReadyHandler& ready : waiters) {
        ready(context, error);
    }
}

int PulseConnection::addServerListener(ServerChanged changed)
{
    Q_ASSERT(isLoopThread());
    const int id = m_nextListenerId++;
    // The listener is added before subscribeToServer(), which does nothing while the list is
    // empty. Without a ready context the subscription waits for contextStateChanged().
    m_serverListeners.append({id, std::move(changed)});
    subscribeToServer();
    return id;
}

void PulseConnection::removeServerListener(int id)
{
    // The subscription stays when the last listener goes; later events then find an empty list. An
    // unknown id removes nothing.
    m_serverListeners.removeIf([id](const ServerListener& listener) { return listener.id == id; });
}

void PulseConnection::subscribeToServer()
{
    // Only once something listens: the events are few, but none is better.
    if (m_subscribed || m_serverListeners.isEmpty() || !m_context
        || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        return;
    }
    if (pa_operation* operation = pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr)) {
        // This gives up our reference only; the request still goes out. m_subscribed records that
        // it was sent, not that the server confirmed it.
        pa_operation_unref(operation);
        m_subscribed = true;
    }
}

void PulseConnection::serverChanged()
{
    // A listener may remove itself, or another.
    pa_context* context = m_context;
    const QList<ServerListener> listeners = m_serverListeners;
    for (const ServerListener& listener : listeners) {
        const bool stillListening = std::any_of(m_serverListeners.cbegin(), m_serverListeners.cend(),
                                                [&](const ServerListener& other) { return other.id == listener.id; });
        // The loop walks a copy, so a listener removed by an earlier one is skipped here. If a
        // listener caused the context to be replaced, the rest are not handed the old pointer.
        if (stillListening && context == m_context) {
            listener.changed(context);
        }
    }
}

int PulseConnection::lastError(pa_context* context)
{
    const int error = context ? pa_context_errno(context) : PA_ERR_TIMEOUT;
    return error != PA_OK ? error : PA_ERR_TIMEOUT;
}

void PulseConnection::dropContext()
{
    cancelTimer(m_connectTimer);
    m_subscribed = false;
    if (!m_context) {
        return;
    }
    pa_context* context = std::exchange(m_context, nullptr);
    // Disconnecting changes the state, which would call contextStateChanged() again in the middle
    // of the drop, so the callbacks are cleared first. Settling the waiters is left to the caller.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

pa_time_event* PulseConnection::startTimer(pa_time_event_cb_t expired, void* userdata)
{
    timeval when;
    pa_gettimeofday(&when);
    // The loop wants an absolute time, so the time-out is added to the current time in
    // microseconds: the default 3 s becomes 3000000.
    pa_timeval_add(&when, pa_usec_t(std::chrono::microseconds(m_timeout).count()));
    return m_api->time_new(m_api, &when, expired, userdata);
}

void PulseConnection::cancelTimer(pa_time_event*& timer)
{
    // A null timer never reaches m_api, so dropContext() also works when the loop was never
    // started.
    if (timer) {
        // Also right for a timer that already fired: the loop frees it later.
        m_api->time_free(std::exchange(timer, nullptr));
    }
}
