/*
 * Counts, waits, opens and reports in a loop that ends when a session opens, when open() finds
 * none needed or when the recording no longer wants one. The count outlives a run, so a later run
 * goes on from the attempt reached unless an opened session or reset() has zeroed it.
 */
#include "meetings/capture/SessionReconnect.h"

#include "meetings/capture/MeetingCaptureTexts.h"
#include "meetings/capture/ReconnectSchedule.h"
#include "platform/StepFailure.h"

QCoro::Task<> SessionReconnect::run(Scheduler& scheduler, Steps steps)
{
    // An outage of any length costs only the words spoken while it lasts.
    while (steps.stillWanted()) {
        ++m_attempts;
        const int attempt = m_attempts;
        const bool quick = ReconnectSchedule::isQuick(attempt);
        // Past the quick attempts the reason stays shown between attempts.
        if (quick)
            steps.showLine(MeetingCaptureTexts::reconnecting.toString());
        co_await asyncSleep(scheduler, ReconnectSchedule::delayBefore(attempt), &m_waker);
        if (!steps.stillWanted())
            co_return;
        if (!quick)
            steps.showLine(MeetingCaptureTexts::reconnecting.toString());
        std::optional<QString> failure;
        bool opened = false;
        try {
            opened = co_await steps.open();
        } catch (...) {
            failure = descriptionOf(std::current_exception());
        }
        if (!steps.stillWanted())
            co_return;
        // Only an opened session zeroes the count and clears the line; an answer of false ends the
        // run with both as they are.
        if (!failure) {
            if (opened) {
                m_attempts = 0;
                steps.showLine(QString());
            }
            co_return;
        }
        steps.showLine(MeetingCaptureTexts::transcriptionPaused.toString() + *failure);
    }
}
