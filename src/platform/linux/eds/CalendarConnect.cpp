/*
 * Connects to a calendar asynchronously and retries while the answer is "not found". Each try goes
 * from start to answered, which either sets a timer that calls start again or hands the outcome to
 * the caller's callback. Other errors, a cancelled request or the last allowed try end the loop.
 */
#include "platform/linux/eds/CalendarConnect.h"

#include "platform/linux/eds/GObjectRef.h"

#include <algorithm>
#include <libecal/libecal.h>
#include <memory>

namespace {

// Some 9 s in all: a loaded machine's factory has caught up long before.
constexpr int maxAttempts = 10;
constexpr guint firstInterval = 25;
constexpr guint longestInterval = 2000;

// State kept across the tries. It has one owner at a time: a unique_ptr, or the pending call or
// timer that holds the released pointer.
struct Attempt
{
    GObjectRef<ESource> source;
    GObjectRef<GCancellable> cancellable;
    CalendarConnected done;
    int count = 0;
};

void start(std::unique_ptr<Attempt> attempt);

void answered(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(data));
    GError* error = nullptr;
    EClient* client = e_cal_client_connect_finish(result, &error);
    if (!client && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) && ++attempt->count < maxAttempts
        && !g_cancellable_is_cancelled(attempt->cancellable.get())) {
        g_clear_error(&error);
        // Doubles from 25 ms: the seventh failure waits 1600 ms, and the eighth would wait 3200
        // but is capped at 2000.
        const guint interval = std::min(firstInterval << (attempt->count - 1), longestInterval);
        g_timeout_add(
            interval,
            [](gpointer data) {
                start(std::unique_ptr<Attempt>(static_cast<Attempt*>(data)));
                return G_SOURCE_REMOVE;
            },
            attempt.release());
        return;
    }
    // The error is freed right after this call, so the callback must copy what it wants to keep.
    attempt->done(client, error);
    g_clear_error(&error);
}

void start(std::unique_ptr<Attempt> attempt)
{
    ESource* source = attempt->source.get();
    GCancellable* cancellable = attempt->cancellable.get();
    // Not waiting for a remote calendar to come online (-1; 0 would wait
    // without end, also for a local one): its cache answers meanwhile.
    e_cal_client_connect(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1), cancellable, answered,
                         attempt.release());
}

} // namespace

void connectCalendar(ESource* source, GCancellable* cancellable, CalendarConnected done)
{
    start(std::unique_ptr<Attempt>(new Attempt {GObjectRef<ESource>::share(source),
                                                GObjectRef<GCancellable>::share(cancellable), std::move(done)}));
}
