#pragma once

#include "platform/CalendarEvents.h"
#include "platform/linux/eds/CalendarReadRecord.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <optional>

class CalendarReaders;
class QProcess;

// One query of the calendars, read by the calendar reader process (see
// CalendarReaderMain.cpp), which runs the expansions nothing can stop; this
// side never waits for it. The answer is what the reader told by the time it
// finished or the query's time was up: the events that occur once, then
// every repeating event whose expansion ended; nothing when not even the
// former came in time.
//
// The query's time is its budget, shared by its events: a repeating event
// whose expansion takes more than `eventWithin` of the processor time of the
// reader's expanding thread has the reader killed, is told as left out, and a
// new reader goes on with the events after it while the query has time left.
// A reader that ends otherwise blames nothing. A record that does not decode
// ends the query with what was read whole.
// Nothing of the query runs after its answer, and nothing here waits for the
// reader: a killed one is reaped when it has gone.
class CalendarQuery final : public QObject
{
    Q_OBJECT

public:
    using Answer = std::optional<QList<CalendarEvent>>;

    // The query's readers come from `readers`, which outlives it.
    CalendarQuery(CalendarReaders& readers, CalendarReadRequest request, std::chrono::milliseconds answerWithin,
                  std::chrono::milliseconds eventWithin, QObject* parent = nullptr);
    // Kills the reader; an answer not yet given is cancelled.
    ~CalendarQuery() override;
    CalendarQuery(const CalendarQuery&) = delete;
    CalendarQuery& operator=(const CalendarQuery&) = delete;

    QFuture<Answer> answer() const { return m_promise.future(); }

Q_SIGNALS:
    // An event left out for what it holds, or for the time it took
    // (`why` OutOfTime).
    void leftOut(const EventVersion& version, CalendarReadRecord::Kind why);
    // A repeating event not read this time: the query's steps went to events
    // nearer the span.
    void overBudget(const EventVersion& version);
    // The reader could not read its request.
    void refused();
    // The answer was given and the reader is killed.
    void finished();

private:
    void startReader();
    void readRecords();
    // Reads what the reader has written so far, without waiting.
    void readPending();
    // Stops the reader and answers with what was read whole.
    void endEarly();
    bool take(const CalendarReadRecord& record);
    void readerEnded(int exitCode, int exitStatus);
    // It could not start, or had ended when this query took it.
    void readerFailed(QProcess* reader);
    void timeUp();
    void eventTimeUp();
    void stopReader();
    // What the reader's expanding thread has spent on the processor so far.
    std::optional<std::chrono::milliseconds> readerCpuTime() const;
    // Of the event being expanded; unknown when the reader's time cannot be read.
    std::optional<std::chrono::milliseconds> eventTimeUsed() const;
    void settle();

    CalendarReaders& m_readers;
    CalendarReadRequest m_request;
    std::chrono::milliseconds m_eventWithin;
    QProcess* m_reader = nullptr;
    QByteArray m_buffer;
    bool m_headerRead = false;
    QList<CalendarEvent> m_events;
    bool m_singlesRead = false;
    bool m_settled = false;
    // The repeating event whose expansion runs, if any.
    std::optional<EventVersion> m_expanding;
    std::optional<std::chrono::milliseconds> m_expandingSince;
    QTimer m_deadline;
    QTimer m_eventTimer;
    QPromise<Answer> m_promise;
};
