#include "platform/fake/FakeCalendarEvents.h"

QCoro::Task<bool> FakeCalendarEvents::requestAccess()
{
    ++accessRequests;
    status = grantsAccess ? CalendarAuthorization::FullAccess : CalendarAuthorization::Denied;
    co_return grantsAccess;
}

std::optional<QList<CalendarEvent>> FakeCalendarEvents::events(const QDateTime& from, const QDateTime& to)
{
    queries.append({from, to});
    if (!answers) {
        return std::nullopt;
    }
    return stored;
}
