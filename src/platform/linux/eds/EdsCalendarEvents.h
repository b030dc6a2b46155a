#pragma once

#include "platform/CalendarEvents.h"
#include "platform/linux/eds/CalendarReadRecord.h"
#include "platform/linux/eds/CalendarReaders.h"
#include "platform/linux/eds/EventDigestSet.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

class CalendarQuery;
typedef struct _ESourceRegistry ESourceRegistry;
typedef struct _GCancellable GCancellable;

// The user's calendars as evolution-data-server keeps them, read through
// libecal. Lives on the main thread, whose Qt event loop runs GLib's default
// main context: every connect is asynchronous and answers there.
//
// Construction starts connecting to the source registry and to each enabled
// calendar; until that ends the status is NotDetermined. It is FullAccess while
// the last connect that ended opened at least one calendar, Restricted when
// there is no calendar service (or no calendar it could open). Calendars
// added, removed, enabled or disabled in the registry are followed;
// requestAccess() connects anew.
//
// events() has the connected calendars read by the calendar reader process
// (a CalendarQuery) and never waits for it: the answer comes when the reader
// is done or `answerWithin` has passed, with what was read by then. After
// each query a reader is started ahead for the next (an app that reads its
// calendars reads them again within the minute), so that a query's time is
// not spent starting one; nothing runs for an app that never asks. One query
// runs at a time; asking while it runs gets its answer. An event left out for
// what it holds (malformed dates, a rule too costly, an expansion that
// outlasted its share of the time) is not read again until it changes, and is
// logged once; so is a repeating event the query's budget did not reach. The
// reader is told the events left out by digest, so that its request stays
// small whatever the invitations hold; past `maxLeftOut`, the event left out
// longest ago is read again rather than the newest.
class EdsCalendarEvents final : public QObject, public CalendarEvents
{
    Q_OBJECT

public:
    // Occurrences beyond these, in one answer, are left out: a rule repeating
    // every second would otherwise fill memory.
    static constexpr qsizetype maxOccurrences = 1000;
    // Of one repeating event in one answer, so that one cannot push the
    // others out.
    static constexpr qsizetype maxOccurrencesPerEvent = 100;
    // The steps through one event's rule a query takes at most; an event
    // whose expansion would take more is left out (some 28 µs each).
    static constexpr double maxExpansionSteps = 20000;
    // Of all repeating events of one query together.
    static constexpr double maxQueryExpansionSteps = 200000;
    // The share of the query's time one repeating event's expansion may take,
    // of the reader's processor time: a realistic one takes a few
    // milliseconds, a hostile one (every second for a day, the 30th of
    // February) from a tenth of a second to hours.
    static constexpr int eventShareOfTime = 10;
    // Events left out for what they hold, remembered at most; as many are
    // remembered of those the budget did not reach, so as to log them once.
    static constexpr qsizetype maxLeftOut = 10000;
    // One open calendar; what a query reads.
    struct Calendar;

    explicit EdsCalendarEvents(QObject* parent = nullptr);
    // `readerPath` is the calendar reader's executable.
    explicit EdsCalendarEvents(std::chrono::milliseconds answerWithin, QString readerPath = defaultReaderPath(),
                               QObject* parent = nullptr);
    ~EdsCalendarEvents() override;
    EdsCalendarEvents(const EdsCalendarEvents&) = delete;
    EdsCalendarEvents& operator=(const EdsCalendarEvents&) = delete;

    CalendarAuthorization authorizationStatus() override;
    QCoro::Task<bool> requestAccess() override;
    QFuture<std::optional<QList<CalendarEvent>>> events(const QDateTime& from, const QDateTime& to) override;

    // The reader installed with the app: beside it in the build tree's
    // layout and in the installed one, <bin>/../libexec/tamso-rorev.
    static QString defaultReaderPath();

Q_SIGNALS:
    // The connect under way ended; the status says how.
    void connectEnded();

private:
    struct Pending;

    void leftOut(const EventVersion& version, CalendarReadRecord::Kind why);
    void overBudget(const EventVersion& version);
    void reconnect();
    void reconnectSoon();
    void registryReady(ESourceRegistry* registry);
    void connectCalendars();
    void calendarConnected(std::size_t slot, Calendar calendar);
    void finish();
    QString identityAddress() const;

    std::chrono::milliseconds m_answerWithin;
    // One reader waits, ready, once the app reads its calendars.
    CalendarReaders m_readers;
    // The query out, if any.
    CalendarQuery* m_query = nullptr;
    EventDigestSet m_leftOut {maxLeftOut};
    EventDigestSet m_overBudget {maxLeftOut};
    CalendarAuthorization m_status = CalendarAuthorization::NotDetermined;
    ESourceRegistry* m_registry = nullptr;
    // Of the connect under way; cancelled when another starts.
    GCancellable* m_cancellable = nullptr;
    quint64 m_generation = 0;
    bool m_connecting = false;
    bool m_reconnectQueued = false;
    // Whether a query was ever made: until then no reader waits.
    bool m_queried = false;
    std::size_t m_unanswered = 0;
    // The calendars of the connect under way, in the registry's order.
    std::vector<std::shared_ptr<const Calendar>> m_slots;
    // What queries read; each query keeps the list it started with.
    std::shared_ptr<const std::vector<std::shared_ptr<const Calendar>>> m_calendars;
};
