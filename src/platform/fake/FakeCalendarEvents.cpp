/*
 * Plays a calendar whose access, events and timing the test sets.
 */
#include "platform/fake/FakeCalendarEvents.h"

QCoro::Task<bool> FakeCalendarEvents::requestAccess()
{
    ++accessRequests;
    status = grantsAccess ? CalendarAuthorization::FullAccess : CalendarAuthorization::Denied;
    co_return grantsAccess;
}

QFuture<std::optional<QList<CalendarEvent>>> FakeCalendarEvents::events(const QDateTime& from, const QDateTime& to)
{
    queries.append({from, to});
    if (holdsAnswers) {
        auto promise = std::make_shared<QPromise<std::optional<QList<CalendarEvent>>>>();
        promise->start();
        m_held.push_back(promise);
        return promise->future();
    }
    // An empty list means no events; nullopt means no answer.
    return QtFuture::makeReadyFuture(answers ? std::optional(stored) : std::nullopt);
}

void FakeCalendarEvents::releaseAnswers()
{
    // Emptying m_held first leaves queries made during the release for the next one. Answers
    // reflect `stored` and `answers` now, not when asked.
    for (const auto& promise : std::exchange(m_held, {})) {
        promise->addResult(answers ? std::optional(stored) : std::nullopt);
        promise->finish();
    }
}
