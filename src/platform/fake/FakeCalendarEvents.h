#pragma once

#include "platform/CalendarEvents.h"

#include <QPair>
#include <QPromise>

#include <memory>
#include <vector>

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
    // While true, events() answers only at releaseAnswers(), as a calendar
    // that takes its time.
    bool holdsAnswers = false;
    void releaseAnswers();
    // The spans asked for, in order.
    QList<QPair<QDateTime, QDateTime>> queries;

    CalendarAuthorization authorizationStatus() override { return status; }
    QCoro::Task<bool> requestAccess() override;
    // Answers at once.
    QFuture<std::optional<QList<CalendarEvent>>> events(const QDateTime& from, const QDateTime& to) override;

private:
    std::vector<std::shared_ptr<QPromise<std::optional<QList<CalendarEvent>>>>> m_held;
};
