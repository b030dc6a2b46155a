#pragma once

#include "platform/AsyncSleep.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class Scheduler;

// Reopens a meeting's lost speech session until one opens or the recording
// ends, at the delays of ReconnectSchedule, and tells the badge's line what
// happens: "Reconnecting transcription…" while a quick attempt is due and
// during every attempt, "Transcription paused - " and the reason after a
// failed one. A session that opens starts the count afresh. GUI thread.
class SessionReconnect
{
public:
    struct Steps
    {
        // The recording still runs. Asked after every await, before anything
        // else: it must also answer once the owner is gone.
        std::function<bool()> stillWanted;
        // Opens a session: false when none is needed any more; throws with
        // the reason when none could be had.
        std::function<QCoro::Task<bool>()> open;
        std::function<void(QString line)> showLine;
    };

    // Runs until a session opens or `stillWanted` no longer holds; the
    // delays on `scheduler`.
    QCoro::Task<> run(Scheduler& scheduler, Steps steps);
    // A new recording: the count starts afresh.
    void reset() { m_attempts = 0; }
    // Ends the wait before the next attempt now: the recording stopped.
    void wake() { m_waker.wake(); }

private:
    // Attempts since the loss, from 1.
    int m_attempts = 0;
    SleepWaker m_waker;
};
