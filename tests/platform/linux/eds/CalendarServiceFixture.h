#pragma once

#include "LocalCalendar.h"
#include "PrivateCalendarService.h"
#include "platform/linux/eds/EdsCalendarEvents.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

// The address of the calendar's default mail identity: the user's own.
inline const QString myCalendarAddress = QStringLiteral("me@example.com");

// Calendars keep whole seconds.
inline QDateTime nowInSeconds()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

inline QString utc(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

inline QString vevent(const QString& uid, const QString& body)
{
    return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\n%3END:VEVENT\r\n")
        .arg(uid, utc(QDateTime::currentDateTimeUtc()), body);
}

// The answer once it has come; the calendar's own bound ends every query.
inline std::optional<QList<CalendarEvent>> answerOf(QFuture<std::optional<QList<CalendarEvent>>> answer)
{
    // A hang fails here, also where no events or a refusal are expected.
    if (!QTest::qWaitFor([&] { return answer.isFinished(); }, 120000)) {
        QTest::qFail("no answer within two minutes", __FILE__, __LINE__);
        return std::nullopt;
    }
    return answer.resultCount() > 0 ? answer.result() : std::nullopt;
}

// The occurrences of the event with this identifier among all calendars'.
inline QList<CalendarEvent> occurrencesOf(const QList<CalendarEvent>& events, const QString& uid)
{
    QList<CalendarEvent> found;
    for (const CalendarEvent& event : events) {
        if (event.eventID == uid)
            found.append(event);
    }
    return found;
}

// /proc/<pid>/stat's fields after the program's name.
inline QList<QByteArray> statFields(const QString& path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// Gone, or ended and not reaped yet by whoever took it in.
inline bool processEnded(qint64 pid)
{
    const QList<QByteArray> fields = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
    return fields.isEmpty() || fields.front() == "Z";
}

// evolution-data-server's own registry and calendar factory, started on a
// session bus of the test's own with their folders in a temporary one: the
// user's calendars are never touched. Each test function commits a local
// calendar of its own.
class CalendarServiceFixture
{
protected:
    // The problem, or empty.
    QString startService()
    {
        if (!m_home.isValid())
            return QStringLiteral("no temporary folder");
        m_service = std::make_unique<PrivateCalendarService>();
        const QString started = m_service->start(m_home.path());
        if (!started.isEmpty())
            return started;
        m_registry = m_service->registry();
        return LocalCalendar::commitDefaultIdentity(m_registry, myCalendarAddress);
    }

    void stopService()
    {
        m_calendar.reset();
        m_registry = nullptr;
        m_service.reset();
    }

    // The problem, or empty.
    QString createCalendar()
    {
        m_calendar = std::make_unique<LocalCalendar>(m_registry);
        return m_calendar->create();
    }

    void removeCalendar() { m_calendar.reset(); }

    // A backend whose first connect ended.
    static std::unique_ptr<EdsCalendarEvents>
    connected(std::chrono::milliseconds answerWithin = std::chrono::seconds(5))
    {
        auto events = std::make_unique<EdsCalendarEvents>(answerWithin, QStringLiteral(TAMSO_CALENDAR_READER));
        if (!QTest::qWaitFor([&] { return events->authorizationStatus() != CalendarAuthorization::NotDetermined; },
                             30000))
            qWarning("the first connect did not end within 30 s");
        return events;
    }

    QTemporaryDir m_home;
    std::unique_ptr<PrivateCalendarService> m_service;
    ESourceRegistry* m_registry = nullptr;
    std::unique_ptr<LocalCalendar> m_calendar;
};
