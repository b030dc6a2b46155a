#pragma once

#include "platform/CalendarEvents.h"

#include <QPair>

// A calendar as the test fills it.
class FakeCalendarEvents final : public CalendarEvents
{
public:
    CalendarAuthorization status = CalendarAuthorization::FullAccess;
    // What a request for access sets the status to and answers.
    bool grantsAccess = true;
    // How many times access was asked for.
    int accessRequests = 0;
    // Answered whatever the span asked.
    QList<CalendarEvent> stored;
    // While false, events() answers nothing, as a calendar that is too slow.
    bool answers = true;
    // The spans asked for, in order.
    QList<QPair<QDateTime, QDateTime>> queries;

    CalendarAuthorization authorizationStatus() override { return status; }
    QCoro::Task<bool> requestAccess() override;
    std::optional<QList<CalendarEvent>> events(const QDateTime& from, const QDateTime& to) override;
};
