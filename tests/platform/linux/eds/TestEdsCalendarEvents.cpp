#include "HostileInvitations.h"
#include "LocalCalendar.h"
#include "PrivateCalendarService.h"
#include "TestMain.h"
#include "platform/linux/eds/CalendarEventFromComponent.h"
#include "platform/linux/eds/CalendarQuery.h"
#include "platform/linux/eds/EdsCalendarEvents.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <libecal/libecal.h>
#include <memory>
#include <sys/resource.h>
#include <time.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(CalendarEvent)

char* toString(const CalendarEvent& event)
{
    const auto text = [](const std::optional<QString>& value) {
        return value ? u'"' + value->left(80) + (value->size() > 80 ? u"…"_s : u""_s) + u'"' : u"none"_s;
    };
    const auto time = [](const std::optional<QDateTime>& value) {
        return value ? value->toUTC().toString(Qt::ISODate) : u"none"_s;
    };
    return QTest::toString(
        u"{id %1, title %2, %3 – %4, allDay %5, cancelled %6, participation %7, url %8, "
        "location %9, notes %10, structured %11}"_s
            .arg(event.eventID, text(event.title), time(event.start), time(event.end))
            .arg(event.allDay)
            .arg(event.cancelled)
            .arg(int(event.participation))
            .arg(text(event.url), text(event.location), text(event.notes), text(event.structuredLocationTitle)));
}

namespace {

const QString myAddress = u"me@example.com"_s;

// New York's rules since 2007.
const QString easternTime = u"BEGIN:VTIMEZONE\r\nTZID:Eastern Standard Time\r\n"
                            "BEGIN:STANDARD\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                            "RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\n"
                            "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
                            "RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"_s;

// Calendars keep whole seconds.
QDateTime nowInSeconds()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

QString utc(const QDateTime& time)
{
    return time.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
}

QString wallClock(const QDateTime& time)
{
    return time.toString(u"yyyyMMdd'T'HHmmss"_s);
}

QString vevent(const QString& uid, const QString& body)
{
    return u"BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\n%3END:VEVENT\r\n"_s.arg(uid, utc(QDateTime::currentDateTimeUtc()),
                                                                             body);
}

// The answer once it has come; the calendar's own bound ends every query.
std::optional<QList<CalendarEvent>> answerOf(QFuture<std::optional<QList<CalendarEvent>>> answer)
{
    // A hang fails here, also where no events or a refusal are expected.
    if (!QTest::qWaitFor([&] { return answer.isFinished(); }, 120000)) {
        QTest::qFail("no answer within two minutes", __FILE__, __LINE__);
        return std::nullopt;
    }
    return answer.resultCount() > 0 ? answer.result() : std::nullopt;
}

// The one occurrence of the event with this identifier among all calendars'.
QList<CalendarEvent> occurrencesOf(const QList<CalendarEvent>& events, const QString& uid)
{
    QList<CalendarEvent> found;
    for (const CalendarEvent& event : events) {
        if (event.eventID == uid)
            found.append(event);
    }
    return found;
}

// The calendar reading's log lines while it lives, kept instead of printed.
class CalendarLog
{
public:
    CalendarLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&CalendarLog::handle);
    }
    ~CalendarLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    CalendarLog(const CalendarLog&) = delete;
    CalendarLog& operator=(const CalendarLog&) = delete;

    // The lines that hold `fragment`.
    qsizetype count(const QString& fragment) const
    {
        return std::count_if(m_lines.cbegin(), m_lines.cend(),
                             [&](const QString& line) { return line.contains(fragment); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && qstrcmp(context.category, "tamso.calendar") == 0) {
            s_current->m_lines.append(message);
            return;
        }
        s_current->m_previous(type, context, message);
    }

    static inline CalendarLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// /proc/<pid>/stat's fields after the program's name.
QList<QByteArray> statFields(const QString& path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// Gone, or ended and not reaped yet by whoever took it in.
bool processEnded(qint64 pid)
{
    const QList<QByteArray> fields = statFields(u"/proc/%1/stat"_s.arg(pid));
    return fields.isEmpty() || fields.front() == "Z";
}

// Processor time of a process's main thread, where the reader expands.
std::chrono::milliseconds mainThreadTime(qint64 pid)
{
    const QList<QByteArray> fields = statFields(u"/proc/%1/task/%1/stat"_s.arg(pid));
    if (fields.size() < 13)
        return {};
    return std::chrono::milliseconds((fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000
                                     / sysconf(_SC_CLK_TCK));
}

// The one child of this process that was not there before, once it has spent
// `busy` on the processor; 0 when none did within 30 s.
qint64 busyNewChild(const QList<qint64>& before, std::chrono::milliseconds busy)
{
    qint64 found = 0;
    (void)QTest::qWaitFor(
        [&] {
            for (qint64 pid : childProcesses()) {
                if (!before.contains(pid) && mainThreadTime(pid) >= busy) {
                    found = pid;
                    return true;
                }
            }
            return false;
        },
        30000);
    return found;
}

// The peak of this process's resident memory since `resetPeak`, in bytes.
qint64 peakMemory()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return -1;
}

// How long this thread has waited for a processor while ready to run.
std::chrono::nanoseconds timeWaitingForProcessor()
{
    QFile schedstat(u"/proc/thread-self/schedstat"_s);
    if (!schedstat.open(QIODevice::ReadOnly))
        return {};
    return std::chrono::nanoseconds(schedstat.readAll().split(' ').value(1).toLongLong());
}

std::chrono::nanoseconds threadProcessorTime()
{
    timespec time {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// How often this thread has gone to sleep: to wait for a lock, a file, a
// process.
long timesSlept()
{
    rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Measures a stall of the calling thread: the time a call kept it from its
// event loop. That is the processor time it took, and the time it slept if it
// went to sleep; not the time it stood ready while others ran, which a loaded
// machine (or the host of a virtual one) takes at any moment, and which the
// kernel tells only roughly.
class Stall
{
public:
    Stall()
        : m_sleptBefore(timesSlept())
        , m_waitedBefore(timeWaitingForProcessor())
        , m_ranBefore(threadProcessorTime())
    {
        m_clock.start();
    }
    std::chrono::nanoseconds elapsed() const
    {
        const std::chrono::nanoseconds ran = threadProcessorTime() - m_ranBefore;
        if (!slept())
            return ran;
        return std::max(ran, std::chrono::nanoseconds(m_clock.nsecsElapsed())
                                 - (timeWaitingForProcessor() - m_waitedBefore));
    }
    bool slept() const { return timesSlept() != m_sleptBefore; }

private:
    long m_sleptBefore;
    std::chrono::nanoseconds m_waitedBefore;
    std::chrono::nanoseconds m_ranBefore;
    QElapsedTimer m_clock;
};

void resetPeakMemory()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

// What the reader process says or does at the edges of what it is meant to.
enum class ReaderEdge {
    StoppedWhileExpanding,
    FullLeftOutList,
    CorruptRecord,
    HugeCount,
    KilledByAnother,
    BudgetSpent,
    AppKilled,
};
Q_DECLARE_METATYPE(ReaderEdge)

// The backend against evolution-data-server's own registry and calendar
// factory, started on a session bus of this test's own with their folders in a
// temporary one: the user's calendars are never touched. Each test commits a
// local calendar of its own.
class TestEdsCalendarEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void statusSettlesAfterTheFirstConnect();
    void readsEachOccurrence_data();
    void readsEachOccurrence();
    void expandsADailyRule();
    void aMovedOccurrenceReplacesItsOriginal();
    void followsCalendarsAddedAndRemoved();
    void aFloodOfOccurrencesLeavesTheOthers_data();
    void aFloodOfOccurrencesLeavesTheOthers();
    void expandsAsFromTheFirstStart_data();
    void expandsAsFromTheFirstStart();
    void aLateAnswerIsNothing();
    void hostileInvitationsLeaveTheMeeting_data();
    void hostileInvitationsLeaveTheMeeting();
    void nothingRunsOnOnceTheBackendIsGone();
    void withoutItsReaderNothingIsAnswered();
    void quittingWhileReadingLeavesNothing();
    void theReadersEdgesLeaveTheMeeting_data();
    void theReadersEdgesLeaveTheMeeting();

private:
    void stoppingNeverWaits();
    void aFullLeftOutListStillAnswers();
    void aCorruptRecordEndsTheQuery();
    void aHugeCountIsRefused();
    void aDeathNotOursBlamesNothing();
    void theNearestAreReadFirst();
    void anOrphanedReaderEnds();

    // A backend whose first connect ended.
    std::unique_ptr<EdsCalendarEvents> connected(std::chrono::milliseconds answerWithin = std::chrono::seconds(5));
    QList<CalendarEvent> eventsAround(EdsCalendarEvents& events, const QDateTime& time);

    QTemporaryDir m_home;
    std::unique_ptr<PrivateCalendarService> m_service;
    ESourceRegistry* m_registry = nullptr;
    std::unique_ptr<LocalCalendar> m_calendar;
    QDateTime m_now;
};

void TestEdsCalendarEvents::initTestCase()
{
    if (!PrivateCalendarService::isInstalled())
        QSKIP("evolution-data-server is not installed (scripts/setup installs it)");
    QVERIFY(m_home.isValid());
    m_service = std::make_unique<PrivateCalendarService>();
    const QString started = m_service->start(m_home.path());
    QVERIFY2(started.isEmpty(), qPrintable(started));
    m_registry = m_service->registry();
    const QString problem = LocalCalendar::commitDefaultIdentity(m_registry, myAddress);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestEdsCalendarEvents::cleanupTestCase()
{
    m_registry = nullptr;
    m_service.reset();
}

void TestEdsCalendarEvents::init()
{
    m_calendar = std::make_unique<LocalCalendar>(m_registry);
    const QString problem = m_calendar->create();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestEdsCalendarEvents::cleanup()
{
    m_calendar.reset();
}

std::unique_ptr<EdsCalendarEvents> TestEdsCalendarEvents::connected(std::chrono::milliseconds answerWithin)
{
    auto events = std::make_unique<EdsCalendarEvents>(answerWithin, QStringLiteral(TAMSO_CALENDAR_READER));
    if (!QTest::qWaitFor([&] { return events->authorizationStatus() != CalendarAuthorization::NotDetermined; }, 30000))
        qWarning("the first connect did not end within 30 s");
    return events;
}

QList<CalendarEvent> TestEdsCalendarEvents::eventsAround(EdsCalendarEvents& events, const QDateTime& time)
{
    const std::optional<QList<CalendarEvent>> found = answerOf(events.events(time.addSecs(-900), time.addSecs(900)));
    if (!found)
        qWarning("the calendars did not answer in time");
    return found.value_or(QList<CalendarEvent>());
}

void TestEdsCalendarEvents::statusSettlesAfterTheFirstConnect()
{
    EdsCalendarEvents events;
    QCOMPARE(events.authorizationStatus(), CalendarAuthorization::NotDetermined);
    QTRY_COMPARE_WITH_TIMEOUT(events.authorizationStatus(), CalendarAuthorization::FullAccess, 30000);

    // Asking again connects anew, and says so.
    QVERIFY(QCoro::waitFor(events.requestAccess()));
    QCOMPARE(events.authorizationStatus(), CalendarAuthorization::FullAccess);
}

void TestEdsCalendarEvents::readsEachOccurrence_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("timeZones");
    QTest::addColumn<CalendarEvent>("expected");

    m_now = nowInSeconds();
    const QDateTime soon = m_now.addSecs(30);
    const QDateTime later = m_now.addSecs(1800);
    const QString times = u"DTSTART:%1\r\nDTEND:%2\r\n"_s.arg(utc(soon), utc(later));
    const auto event = [&](std::optional<QString> title) {
        CalendarEvent expected;
        expected.title = std::move(title);
        expected.start = soon;
        expected.end = later;
        return expected;
    };

    CalendarEvent expected = event(u"Standup"_s);
    expected.location = u"https://meet.google.com/abc-defg-hij"_s;
    QTest::newRow("meeting link in the location, starting in 30 s")
        << u"SUMMARY:Standup\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\n"_s + times << QStringList()
        << expected;

    expected = event(u"Review"_s);
    expected.notes = u"Join: https://meet.google.com/xyz-abcd-efg\nor call in"_s;
    QTest::newRow("meeting link in the description only")
        << u"SUMMARY:Review\r\nDESCRIPTION:Join: https://meet.google.com/xyz-abcd-efg\\nor call in\r\n"_s + times
        << QStringList() << expected;

    expected = event(u"Notes"_s);
    expected.notes = u"first\nsecond"_s;
    QTest::newRow("descriptions joined") << u"SUMMARY:Notes\r\nDESCRIPTION:first\r\nDESCRIPTION:second\r\n"_s + times
                                         << QStringList() << expected;

    expected = event(u"Call"_s);
    expected.url = u"https://zoom.us/j/123456789"_s;
    QTest::newRow("url") << u"SUMMARY:Call\r\nURL:https://zoom.us/j/123456789\r\n"_s + times << QStringList()
                         << expected;

    expected = event(u"Room"_s);
    expected.location = u"Room 4"_s;
    expected.structuredLocationTitle = u"Room 4 https://meet.google.com/qrs-tuvw-xyz"_s;
    QTest::newRow("structured location title")
        << u"SUMMARY:Room\r\nLOCATION:Room 4\r\nX-APPLE-STRUCTURED-LOCATION;VALUE=URI;"
           "X-TITLE=\"Room 4 https://meet.google.com/qrs-tuvw-xyz\":geo:52.5,13.4\r\n"_s
               + times
        << QStringList() << expected;

    expected = event(std::nullopt);
    expected.cancelled = true;
    QTest::newRow("cancelled, no title") << u"STATUS:CANCELLED\r\n"_s + times << QStringList() << expected;

    const QDate today = m_now.toLocalTime().date();
    expected = event(u"Holiday"_s);
    expected.allDay = true;
    expected.start = today.startOfDay();
    expected.end = today.addDays(1).startOfDay();
    QTest::newRow("all day") << u"SUMMARY:Holiday\r\nDTSTART;VALUE=DATE:%1\r\nDTEND;VALUE=DATE:%2\r\n"_s.arg(
        today.toString(u"yyyyMMdd"_s), today.addDays(1).toString(u"yyyyMMdd"_s))
                             << QStringList() << expected;

    const QString organizer = u"ORGANIZER:mailto:boss@example.com\r\n"
                              "ATTENDEE;PARTSTAT=ACCEPTED:mailto:boss@example.com\r\n"_s;
    const struct
    {
        const char* name;
        QString attendee;
        CalendarEvent::Participation participation;
    } answers[] = {
        {"declined by me, address in other case", u"ATTENDEE;PARTSTAT=DECLINED:mailto:ME@Example.COM\r\n"_s,
         CalendarEvent::Participation::Declined},
        {"tentative", u"ATTENDEE;PARTSTAT=TENTATIVE:mailto:me@example.com\r\n"_s,
         CalendarEvent::Participation::Tentative},
        {"accepted", u"ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.com\r\n"_s, CalendarEvent::Participation::Accepted},
        {"not answered yet", u"ATTENDEE;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:me@example.com\r\n"_s,
         CalendarEvent::Participation::Pending},
        {"not among the attendees", u"ATTENDEE;PARTSTAT=DECLINED:mailto:someone@example.com\r\n"_s,
         CalendarEvent::Participation::Unknown},
    };
    for (const auto& answer : answers) {
        expected = event(u"Planning"_s);
        expected.participation = answer.participation;
        QTest::newRow(answer.name) << u"SUMMARY:Planning\r\n"_s + organizer + answer.attendee + times << QStringList()
                                   << expected;
    }

    // As another calendar program sends it: a zone of its own naming, defined
    // in the invitation.
    const QTimeZone newYork("America/New_York");
    expected = event(u"Zoned"_s);
    QTest::newRow("start in a time zone the invitation defines")
        << u"SUMMARY:Zoned\r\nDTSTART;TZID=Eastern Standard Time:%1\r\n"
           "DTEND;TZID=Eastern Standard Time:%2\r\n"_s.arg(wallClock(soon.toTimeZone(newYork)),
                                                           wallClock(later.toTimeZone(newYork)))
        << QStringList {easternTime} << expected;

    expected = event(u"Floating"_s);
    QTest::newRow("floating start, read on the local clock") << u"SUMMARY:Floating\r\nDTSTART:%1\r\nDTEND:%2\r\n"_s.arg(
        wallClock(soon.toLocalTime()), wallClock(later.toLocalTime()))
                                                             << QStringList() << expected;

    expected = event(QString(maxCalendarTextLength, u'x'));
    QTest::newRow("title cut to the bound")
        << u"SUMMARY:%1\r\n"_s.arg(QString(maxCalendarTextLength + 1000, u'x')) + times << QStringList() << expected;
}

void TestEdsCalendarEvents::readsEachOccurrence()
{
    QFETCH(QString, body);
    QFETCH(QStringList, timeZones);
    QFETCH(CalendarEvent, expected);

    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString problem = m_calendar->add(timeZones + QStringList {vevent(uid, body)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const auto events = connected();
    QCOMPARE(events->authorizationStatus(), CalendarAuthorization::FullAccess);
    const QList<CalendarEvent> found = occurrencesOf(eventsAround(*events, m_now), uid);
    QCOMPARE(found.size(), 1);
    QVERIFY(!found.front().calendarItemID.isEmpty());
    expected.eventID = uid;
    expected.calendarItemID = found.front().calendarItemID;
    QCOMPARE(found.front(), expected);
}

void TestEdsCalendarEvents::expandsADailyRule()
{
    const QDateTime now = nowInSeconds();
    const QDateTime start = now.addSecs(30).addDays(-1);
    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString problem =
        m_calendar->add({vevent(uid, u"SUMMARY:Daily\r\nDTSTART:%1\r\nDTEND:%2\r\nRRULE:FREQ=DAILY\r\n"_s.arg(
                                         utc(start), utc(start.addSecs(900))))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const auto events = connected();
    const QList<CalendarEvent> found = occurrencesOf(eventsAround(*events, now), uid);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.front().start->toSecsSinceEpoch(), start.addDays(1).toSecsSinceEpoch());
    QCOMPARE(found.front().end->toSecsSinceEpoch(), start.addDays(1).addSecs(900).toSecsSinceEpoch());
    QCOMPARE(found.front().title, u"Daily"_s);
}

void TestEdsCalendarEvents::aMovedOccurrenceReplacesItsOriginal()
{
    const QDateTime now = nowInSeconds();
    const QDateTime today = now.addSecs(30);
    const QDateTime start = today.addDays(-1);
    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Today's, two hours later.
    const QDateTime moved = today.addSecs(7200);
    const QString problem =
        m_calendar->receive({vevent(uid, u"SUMMARY:Daily\r\nDTSTART:%1\r\nDTEND:%2\r\nRRULE:FREQ=DAILY\r\n"_s.arg(
                                             utc(start), utc(start.addSecs(900)))),
                             vevent(uid, u"SUMMARY:Moved\r\nRECURRENCE-ID:%1\r\nDTSTART:%2\r\nDTEND:%3\r\n"_s.arg(
                                             utc(today), utc(moved), utc(moved.addSecs(900))))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const auto events = connected();
    QCOMPARE(occurrencesOf(eventsAround(*events, now), uid).size(), 0);
    const QList<CalendarEvent> found = occurrencesOf(eventsAround(*events, moved), uid);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.front().title, u"Moved"_s);
    QCOMPARE(found.front().start, moved);
    const QList<CalendarEvent> tomorrow = occurrencesOf(eventsAround(*events, today.addDays(1)), uid);
    QCOMPARE(tomorrow.size(), 1);
    QCOMPARE(tomorrow.front().title, u"Daily"_s);
}

void TestEdsCalendarEvents::followsCalendarsAddedAndRemoved()
{
    const auto events = connected();
    QCOMPARE(events->authorizationStatus(), CalendarAuthorization::FullAccess);

    const QDateTime now = nowInSeconds();
    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto added = std::make_unique<LocalCalendar>(m_registry);
    QString problem = added->create();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = added->add(
        {vevent(uid, u"SUMMARY:Added\r\nDTSTART:%1\r\nDTEND:%2\r\n"_s.arg(utc(now), utc(now.addSecs(600))))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QTRY_COMPARE_WITH_TIMEOUT(occurrencesOf(eventsAround(*events, now), uid).size(), 1, 20000);

    added.reset();
    QTRY_COMPARE_WITH_TIMEOUT(occurrencesOf(eventsAround(*events, now), uid).size(), 0, 20000);
    QCOMPARE(events->authorizationStatus(), CalendarAuthorization::FullAccess);
}

void TestEdsCalendarEvents::aFloodOfOccurrencesLeavesTheOthers_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<int>("expected");

    // Once a second: 1800 occurrences in the half hour asked for.
    QTest::newRow("every second, from yesterday")
        << u"RRULE:FREQ=SECONDLY\r\n"_s << 1 << int(EdsCalendarEvents::maxOccurrencesPerEvent);
    // The calendar itself took minutes to expand these from their start.
    QTest::newRow("every second, from a year ago")
        << u"RRULE:FREQ=SECONDLY\r\n"_s << 365 << int(EdsCalendarEvents::maxOccurrencesPerEvent);
    QTest::newRow("every minute, since 1970")
        << u"RRULE:FREQ=MINUTELY\r\n"_s << int(QDate(1970, 1, 1).daysTo(QDate::currentDate())) << 30;
    // Far more steps through the rule than occurrences: left out, alone.
    QTest::newRow("every second of February's 30th days")
        << u"RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"_s << 365 << 0;
    QTest::newRow("every second, 50,000 times from a year ago") << u"RRULE:FREQ=SECONDLY;COUNT=50000\r\n"_s << 365 << 0;
}

void TestEdsCalendarEvents::aFloodOfOccurrencesLeavesTheOthers()
{
    QFETCH(QString, rule);
    QFETCH(int, daysAgo);
    QFETCH(int, expected);

    const QDateTime now = nowInSeconds();
    const QString flood = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString problem = m_calendar->add(
        {vevent(flood, u"SUMMARY:Flood\r\nDTSTART:%1\r\nDURATION:PT1S\r\n"_s.arg(utc(now.addDays(-daysAgo))) + rule),
         vevent(meeting,
                u"SUMMARY:Due\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\nDTSTART:%1\r\nDTEND:%2\r\n"_s.arg(
                    utc(now.addSecs(60)), utc(now.addSecs(1800))))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Long enough for any machine, far too short for an expansion from the start.
    const auto events = connected(std::chrono::seconds(20));
    const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
    QVERIFY(found);
    QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    QCOMPARE(occurrencesOf(*found, flood).size(), expected);
}

void TestEdsCalendarEvents::expandsAsFromTheFirstStart_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QStringList>("timeZones");

    const QDateTime now = nowInSeconds();
    const QTimeZone newYork("America/New_York");
    const auto ago = [&](qint64 seconds) {
        return u"DTSTART:"_s + utc(now.addSecs(-seconds)) + u"\r\n"_s;
    };
    QTest::newRow("every 29 s") << ago(86400 + 5) << QStringList {u"RRULE:FREQ=SECONDLY;INTERVAL=29"_s}
                                << QStringList();
    QTest::newRow("every 7 min") << ago(20 * 86400 + 17) << QStringList {u"RRULE:FREQ=MINUTELY;INTERVAL=7"_s}
                                 << QStringList();
    QTest::newRow("every 5 h for two years") << ago(730 * 86400 + 1234) + u"DURATION:PT1H\r\n"_s
                                             << QStringList {u"RRULE:FREQ=HOURLY;INTERVAL=5"_s} << QStringList();
    QTest::newRow("at seconds 10 and 20 of each minute")
        << ago(3 * 86400) << QStringList {u"RRULE:FREQ=MINUTELY;BYSECOND=10,20"_s} << QStringList();
    QTest::newRow("daily for ten years, an hour long")
        << ago(3650 * 86400 + 600) + u"DURATION:PT1H\r\n"_s << QStringList {u"RRULE:FREQ=DAILY"_s} << QStringList();
    // On today's weekday and the one three days on, from a week of the rule's
    // own some five years ago: one occurrence now, whatever the day.
    const QStringList weekdays {u"MO"_s, u"TU"_s, u"WE"_s, u"TH"_s, u"FR"_s, u"SA"_s, u"SU"_s};
    const int today = now.date().dayOfWeek() - 1;
    QTest::newRow("every third week on two days") << ago(3 * 86 * 7 * 86400)
                                                  << QStringList {u"RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=%1,%2"_s.arg(
                                                         weekdays.at(today), weekdays.at((today + 3) % 7))}
                                                  << QStringList();
    QTest::newRow("hourly, ended yesterday")
        << ago(400 * 86400) << QStringList {u"RRULE:FREQ=HOURLY;UNTIL="_s + utc(now.addDays(-1))} << QStringList();
    // The one left out is nine minutes on, in the span asked for.
    QTest::newRow("every 10 min but this one")
        << ago(100 * 86400 + 60)
        << QStringList {u"RRULE:FREQ=MINUTELY;INTERVAL=10"_s,
                        u"EXDATE:"_s + utc(now.addSecs(-100 * 86400 - 60).addSecs(600 * 14400 + 600))}
        << QStringList();
    // From over a year ago: both of the year's changes of the clock lie
    // between the start and now, whatever the day.
    QTest::newRow("hourly in New York's time, over summer time")
        << u"DTSTART;TZID=Eastern Standard Time:%1\r\nDURATION:PT30M\r\n"_s.arg(
               wallClock(now.addDays(-400).toTimeZone(newYork)))
        << QStringList {u"RRULE:FREQ=HOURLY"_s} << QStringList {easternTime};
    QTest::newRow("every 15 min on the local clock")
        << u"DTSTART:%1\r\n"_s.arg(wallClock(now.addDays(-50).toLocalTime()))
        << QStringList {u"RRULE:FREQ=MINUTELY;INTERVAL=15"_s} << QStringList();
}

void TestEdsCalendarEvents::expandsAsFromTheFirstStart()
{
    QFETCH(QString, start);
    QFETCH(QStringList, rules);
    QFETCH(QStringList, timeZones);

    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString event = vevent(uid, u"SUMMARY:Repeats\r\n"_s + start + rules.join(u"\r\n"_s) + u"\r\n"_s);
    const QString problem = m_calendar->add(timeZones + QStringList {event});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Expanded by the calendar's own library from the first start on.
    const QDateTime now = nowInSeconds();
    GSList* stored = nullptr;
    QVERIFY(e_cal_client_get_objects_for_uid_sync(m_calendar->client(), uid.toUtf8().constData(), &stored, nullptr,
                                                  nullptr));
    QCOMPARE(g_slist_length(stored), 1u);
    ICalComponent* component = e_cal_component_get_icalcomponent(static_cast<ECalComponent*>(stored->data));
    ICalTimezone* utcZone = i_cal_timezone_get_utc_timezone();
    ICalTime* spanStart = i_cal_time_new_from_timet_with_zone(now.addSecs(-900).toSecsSinceEpoch(), FALSE, utcZone);
    ICalTime* spanEnd = i_cal_time_new_from_timet_with_zone(now.addSecs(900).toSecsSinceEpoch(), FALSE, utcZone);
    e_cal_client_set_default_timezone(m_calendar->client(),
                                      i_cal_timezone_get_builtin_timezone(QTimeZone::systemTimeZoneId().constData()));
    QList<QPair<qint64, qint64>> expected;
    e_cal_recur_generate_instances_sync(
        component, spanStart, spanEnd,
        [](ICalComponent*, ICalTime* start, ICalTime* end, gpointer data, GCancellable*, GError**) -> gboolean {
            static_cast<QList<QPair<qint64, qint64>>*>(data)->append(
                {qint64(i_cal_time_as_timet_with_zone(start, i_cal_time_get_timezone(start))),
                 qint64(i_cal_time_as_timet_with_zone(end, i_cal_time_get_timezone(end)))});
            return TRUE;
        },
        &expected, e_cal_client_tzlookup_cb, m_calendar->client(),
        e_cal_client_get_default_timezone(m_calendar->client()), nullptr, nullptr);
    g_object_unref(spanStart);
    g_object_unref(spanEnd);
    g_slist_free_full(stored, g_object_unref);
    QVERIFY(!expected.isEmpty() || QByteArray(QTest::currentDataTag()).contains("ended"));

    const auto events = connected();
    QList<QPair<qint64, qint64>> found;
    for (const CalendarEvent& occurrence : occurrencesOf(eventsAround(*events, now), uid))
        found.append({occurrence.start->toSecsSinceEpoch(), occurrence.end->toSecsSinceEpoch()});
    QCOMPARE(found, expected);
}

void TestEdsCalendarEvents::aLateAnswerIsNothing()
{
    const QDateTime now = nowInSeconds();
    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString problem = m_calendar->add(
        {vevent(uid, u"SUMMARY:Late\r\nDTSTART:%1\r\nDTEND:%2\r\n"_s.arg(utc(now), utc(now.addSecs(600))))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // No calendar answers at once: the query is left to end on its own, after
    // the backend that asked is gone.
    auto impatient = connected(std::chrono::milliseconds(0));
    QCOMPARE(impatient->authorizationStatus(), CalendarAuthorization::FullAccess);
    QCOMPARE(answerOf(impatient->events(now.addSecs(-900), now.addSecs(900))), std::nullopt);
    impatient.reset();

    const auto events = connected();
    QCOMPARE(occurrencesOf(eventsAround(*events, now), uid).size(), 1);
}

void TestEdsCalendarEvents::hostileInvitationsLeaveTheMeeting_data()
{
    QTest::addColumn<QStringList>("hostile");

    for (const auto& [name, events] : hostileInvitations(nowInSeconds()))
        QTest::newRow(qPrintable(name)) << events;
}

// Each form beside a normal Meet meeting, read at the app's own bound on
// every tick: the meeting is in every answer, and nothing of the query is
// left running once it has answered.
void TestEdsCalendarEvents::hostileInvitationsLeaveTheMeeting()
{
    QFETCH(QStringList, hostile);

    const QDateTime now = nowInSeconds();
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem = m_calendar->receive(hostile);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = m_calendar->add({dueMeetMeeting(meeting, now)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const auto events = connected(std::chrono::seconds(1));
    const QList<qint64> children = childProcesses();
    const qsizetype threads = threadCount();
    for (int tick = 0; tick < 3; ++tick) {
        const QDateTime at = now.addSecs(4 * tick);
        const std::optional<QList<CalendarEvent>> found = answerOf(events->events(at.addSecs(-900), at.addSecs(900)));
        QVERIFY2(found, qPrintable(u"no answer on tick %1"_s.arg(tick)));
        QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
        QTest::qWait(2000);
        QCOMPARE(childProcesses(), children);
        QCOMPARE_LE(threadCount(), threads);
    }
}

// A backend destroyed while a hostile query is out, as at quit: the query's
// answer is cancelled at once, and its reader is killed and soon gone.
void TestEdsCalendarEvents::nothingRunsOnOnceTheBackendIsGone()
{
    const QDateTime now = nowInSeconds();
    const QString problem = m_calendar->receive(hostileInvitations(now).front().second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    auto events = connected(std::chrono::seconds(30));
    const QList<qint64> children = childProcesses();
    const qsizetype threads = threadCount();
    QFuture<std::optional<QList<CalendarEvent>>> answer = events->events(now.addSecs(-900), now.addSecs(900));
    // Until the reader is expanding the hostile rule.
    QTest::qWait(1500);
    QVERIFY(!answer.isFinished());
    QCOMPARE(childProcesses().size(), children.size() + 1);
    events.reset();
    QVERIFY(answer.isCanceled());
    // Killed without waiting for it: reaped as soon as it has gone.
    QTRY_COMPARE_WITH_TIMEOUT(childProcesses(), children, 2000);
    QCOMPARE_LE(threadCount(), threads);
}

// An install that lost its reader: the calendar did not answer, as a slow one.
void TestEdsCalendarEvents::withoutItsReaderNothingIsAnswered()
{
    const QDateTime now = nowInSeconds();
    EdsCalendarEvents events(std::chrono::seconds(5), m_home.filePath(u"no-such-reader"_s));
    QTRY_COMPARE_WITH_TIMEOUT(events.authorizationStatus(), CalendarAuthorization::FullAccess, 30000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot start the calendar reader"_s));
    QCOMPARE(answerOf(events.events(now.addSecs(-900), now.addSecs(900))), std::nullopt);
}

// A program that quits, as the app does, while its reader expands a rule that
// never ends: it exits with status 0, the sanitizers (in their build) report
// nothing, and its reader is gone with it.
void TestEdsCalendarEvents::quittingWhileReadingLeavesNothing()
{
    const QString problem = m_calendar->receive(hostileInvitations(nowInSeconds()).front().second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QProcess app;
    app.start(QStringLiteral(TAMSO_QUIT_WHILE_READING), {QStringLiteral(TAMSO_CALENDAR_READER)});
    QVERIFY(app.waitForFinished(60000));
    const QByteArray errors = app.readAllStandardError();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"), errors.constData());
    const qint64 reader = app.readAllStandardOutput().trimmed().toLongLong();
    QVERIFY2(reader > 0, "the program had no reader at work when it quit");
    // Killed as the program quit, and reaped by whoever took it in.
    QVERIFY(QTest::qWaitFor([&] { return processEnded(reader); }, 2000));
}

void TestEdsCalendarEvents::theReadersEdgesLeaveTheMeeting_data()
{
    QTest::addColumn<ReaderEdge>("edge");

    QTest::newRow("100 queries stopped while their reader expands, the machine loaded")
        << ReaderEdge::StoppedWhileExpanding;
    QTest::newRow("a left-out list full of long identifiers") << ReaderEdge::FullLeftOutList;
    QTest::newRow("a record that does not decode, mid-answer") << ReaderEdge::CorruptRecord;
    QTest::newRow("a record of ten million occurrences") << ReaderEdge::HugeCount;
    QTest::newRow("a reader killed by another than its deadline") << ReaderEdge::KilledByAnother;
    QTest::newRow("the query's steps spent before the last events") << ReaderEdge::BudgetSpent;
    QTest::newRow("the app killed while its reader expands") << ReaderEdge::AppKilled;
}

// Whatever the reader process says or does, or however it ends, the app never
// waits for it, is never blinded by it, and never reads or hides an event for
// the wrong reason.
void TestEdsCalendarEvents::theReadersEdgesLeaveTheMeeting()
{
    QFETCH(ReaderEdge, edge);
    switch (edge) {
    case ReaderEdge::StoppedWhileExpanding:
        return stoppingNeverWaits();
    case ReaderEdge::FullLeftOutList:
        return aFullLeftOutListStillAnswers();
    case ReaderEdge::CorruptRecord:
        return aCorruptRecordEndsTheQuery();
    case ReaderEdge::HugeCount:
        return aHugeCountIsRefused();
    case ReaderEdge::KilledByAnother:
        return aDeathNotOursBlamesNothing();
    case ReaderEdge::BudgetSpent:
        return theNearestAreReadFirst();
    case ReaderEdge::AppKilled:
        return anOrphanedReaderEnds();
    }
}

// A query stopped (as at its deadline, or at quit) while its reader expands a
// rule that never ends: the GUI thread kills the reader and goes on; the
// process object goes once the process has.
void TestEdsCalendarEvents::stoppingNeverWaits()
{
    const QString problem = m_calendar->receive(hostileInvitations(nowInSeconds()).front().second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // One busy loop for each processor this test may run on.
    std::vector<std::unique_ptr<QProcess>> load;
    const auto unload = [&] {
        for (const std::unique_ptr<QProcess>& loop : load) {
            loop->kill();
            loop->waitForFinished();
        }
        load.clear();
    };
    const auto unloadOnFailure = qScopeGuard(unload);
    for (int core = 0; core < QThread::idealThreadCount(); ++core) {
        load.push_back(std::make_unique<QProcess>());
        load.back()->start(u"sh"_s, {u"-c"_s, u"while :; do :; done"_s});
        QVERIFY(load.back()->waitForStarted());
    }
    QList<qint64> before = childProcesses();
    QList<qint64> readers;
    std::chrono::nanoseconds longestStart {};
    std::chrono::nanoseconds longestStop {};
    int stopsThatSlept = 0;
    for (int query = 0; query < 100; ++query) {
        const QDateTime now = nowInSeconds();
        CalendarReadRequest request;
        request.from = now.addSecs(-900).toSecsSinceEpoch();
        request.to = now.addSecs(900).toSecsSinceEpoch();
        request.sourceUids = {m_calendar->uid()};
        request.maxOccurrences = qint32(EdsCalendarEvents::maxOccurrences);
        request.maxOccurrencesPerEvent = qint32(EdsCalendarEvents::maxOccurrencesPerEvent);
        request.expansionSteps = EdsCalendarEvents::maxQueryExpansionSteps;
        request.expansionStepsPerEvent = EdsCalendarEvents::maxExpansionSteps;
        std::optional<Stall> stall(std::in_place);
        auto running = std::make_unique<CalendarQuery>(QStringLiteral(TAMSO_CALENDAR_READER), request,
                                                       std::chrono::seconds(60), std::chrono::seconds(60));
        longestStart = std::max(longestStart, stall->elapsed());
        const qint64 reader = busyNewChild(before, std::chrono::milliseconds(20));
        QVERIFY2(reader > 0, qPrintable(u"query %1 had no reader at work"_s.arg(query)));
        readers.append(reader);
        before.append(reader);
        stall.emplace();
        running.reset();
        longestStop = std::max(longestStop, stall->elapsed());
        stopsThatSlept += stall->slept() ? 1 : 0;
    }
    unload();
    // Starting a reader forks this process, which a loaded machine may hold
    // up: told, not judged here.
    qInfo("the GUI thread's longest stall starting a query: %.2f ms, stopping one: %.2f ms; stops that slept: %d",
          double(longestStart.count()) / 1e6, double(longestStop.count()) / 1e6, stopsThatSlept);
    QCOMPARE_LT(longestStop, std::chrono::milliseconds(20));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(readers.cbegin(), readers.cend(),
                               [](qint64 pid) { return !QFile::exists(u"/proc/%1"_s.arg(pid)); });
        },
        2000));
}

// Ten thousand malformed invitations with identifiers as long as the calendar
// keeps, left out: the requests that tell the reader so stay small, the
// meeting is answered on every later query, and one more is still
// remembered.
void TestEdsCalendarEvents::aFullLeftOutListStillAnswers()
{
    const QDateTime now = nowInSeconds();
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto malformed = [&](int index) {
        // Told apart in their first characters, which the log shows.
        const QString uid = (u"long-%1-"_s.arg(index) + QString(1024, u'x')).left(1024);
        return vevent(uid, u"SUMMARY:Hostile\r\nDTSTART:%1\r\nDTEND:20218123T114432Z\r\nRRULE:FREQ=WEEKLY\r\n"_s.arg(
                               utc(now.addDays(-365))));
    };
    QStringList hostile;
    for (int index = 0; index < int(EdsCalendarEvents::maxLeftOut); ++index)
        hostile.append(malformed(index));
    QString problem = m_calendar->receive(hostile);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = m_calendar->add({dueMeetMeeting(meeting, now)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    CalendarLog log;
    const auto events = connected(std::chrono::seconds(30));
    for (int tick = 0; tick < 3; ++tick) {
        const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
        QVERIFY2(found, qPrintable(u"no answer on tick %1"_s.arg(tick)));
        QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    }
    QCOMPARE(log.count(u"left out until it changes"_s), EdsCalendarEvents::maxLeftOut);
    QCOMPARE(log.count(u"refused"_s), 0);

    // One more: remembered in place of the one left out longest ago.
    problem = m_calendar->receive({malformed(int(EdsCalendarEvents::maxLeftOut))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString newest = u"long-%1-"_s.arg(EdsCalendarEvents::maxLeftOut);
    for (int tick = 0; tick < 3; ++tick) {
        const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
        QVERIFY2(found, qPrintable(u"no answer on tick %1"_s.arg(tick)));
        QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    }
    QCOMPARE(log.count(newest), 1);
}

// A reader that tells a record that does not decode mid-answer: the query
// ends at once with what came whole before it, and nothing twice.
void TestEdsCalendarEvents::aCorruptRecordEndsTheQuery()
{
    qputenv("TAMSO_FAKE_READER", "corrupt");
    const auto unset = qScopeGuard([] { qunsetenv("TAMSO_FAKE_READER"); });
    CalendarLog log;
    EdsCalendarEvents events(std::chrono::seconds(30), QStringLiteral(TAMSO_FAKE_CALENDAR_READER));
    QTRY_COMPARE_WITH_TIMEOUT(events.authorizationStatus(), CalendarAuthorization::FullAccess, 30000);
    const QDateTime now = nowInSeconds();
    QElapsedTimer answered;
    answered.start();
    const std::optional<QList<CalendarEvent>> found = answerOf(events.events(now.addSecs(-900), now.addSecs(900)));
    QVERIFY(found);
    QCOMPARE_LT(answered.elapsed(), 10000);
    QCOMPARE(occurrencesOf(*found, u"Due"_s).size(), 1);
    QCOMPARE(occurrencesOf(*found, u"After"_s).size(), 0);
    QCOMPARE(log.count(u"does not read"_s), 1);
}

// A record that claims ten million occurrences (every one written out) is
// refused before it is held, and the answer is what came before it.
void TestEdsCalendarEvents::aHugeCountIsRefused()
{
    // The decoder takes as many occurrences as the app asked for, no more.
    CalendarEvent occurrence;
    occurrence.eventID = u"Due"_s;
    occurrence.start = nowInSeconds();
    const qsizetype limit = EdsCalendarEvents::maxOccurrencesPerEvent;
    const CalendarReadRecord full {CalendarReadRecord::Kind::Occurrences, {}, QList<CalendarEvent>(limit, occurrence)};
    const CalendarReadRecord over {
        CalendarReadRecord::Kind::Occurrences, {}, QList<CalendarEvent>(limit + 1, occurrence)};
    QVERIFY(CalendarReadRecord::decoded(full.framed().mid(4), limit));
    QVERIFY(!CalendarReadRecord::decoded(over.framed().mid(4), limit));

    qputenv("TAMSO_FAKE_READER", "huge");
    const auto unset = qScopeGuard([] { qunsetenv("TAMSO_FAKE_READER"); });
    CalendarLog log;
    EdsCalendarEvents events(std::chrono::seconds(30), QStringLiteral(TAMSO_FAKE_CALENDAR_READER));
    QTRY_COMPARE_WITH_TIMEOUT(events.authorizationStatus(), CalendarAuthorization::FullAccess, 30000);
    const QDateTime now = nowInSeconds();
    resetPeakMemory();
    const qint64 before = peakMemory();
    const std::optional<QList<CalendarEvent>> found = answerOf(events.events(now.addSecs(-900), now.addSecs(900)));
    const qint64 grown = peakMemory() - before;
    QVERIFY(found);
    QCOMPARE(occurrencesOf(*found, u"Due"_s).size(), 1);
    QCOMPARE(log.count(u"too much at once"_s), 1);
    qInfo("memory grown while refusing the record: %.1f MB", double(grown) / 1e6);
    QCOMPARE_LT(grown, 32 * 1024 * 1024);
}

// A reader killed while it expands, but not by its event's deadline (by
// another program, or the system short of memory): the event is not left out
// for it, and the rest of the query is still read. Only its own deadline, on
// a later query, leaves it out.
void TestEdsCalendarEvents::aDeathNotOursBlamesNothing()
{
    const QDateTime now = nowInSeconds();
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem = m_calendar->receive(hostileInvitations(now).front().second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = m_calendar->add({dueMeetMeeting(meeting, now)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    CalendarLog log;
    // A second of the expanding thread's time for the event.
    const auto events = connected(std::chrono::seconds(10));
    const QList<qint64> children = childProcesses();
    QFuture<std::optional<QList<CalendarEvent>>> answer = events->events(now.addSecs(-900), now.addSecs(900));
    const qint64 reader = busyNewChild(children, std::chrono::milliseconds(300));
    QVERIFY(reader > 0);
    QVERIFY(!answer.isFinished());
    ::kill(pid_t(reader), SIGTERM);
    std::optional<QList<CalendarEvent>> found = answerOf(answer);
    QVERIFY(found);
    QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    QCOMPARE(log.count(u"left out"_s), 0);

    found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
    QVERIFY(found);
    QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    QCOMPARE(log.count(u"reading it took too long"_s), 1);
}

// More repeating events than the query's steps reach: those whose expansion
// starts nearest now are read, whatever their place in the calendar; rules
// that ended long ago cost what they run to; those not reached are logged,
// once each.
void TestEdsCalendarEvents::theNearestAreReadFirst()
{
    const QDateTime now = nowInSeconds();
    const QDateTime at = now.addSecs(60);
    const int day = at.date().day();
    QStringList days {QString::number(day)};
    for (int other = 1; days.size() < 10; ++other) {
        if (other != day)
            days.append(QString::number(other));
    }
    const auto monthly = [&](const QString& uid, const QDateTime& start, const QString& rest) {
        return vevent(uid,
                      u"SUMMARY:%1\r\nDTSTART:%2\r\nDURATION:PT30M\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=%3%4\r\n"_s.arg(
                          uid, utc(start), days.join(u','), rest));
    };
    // From 1950 on ten days a month: some ten thousand steps each.
    QStringList far;
    QStringList components;
    for (int index = 0; index < 25; ++index) {
        // Of one length: none is the start of another.
        far.append(u"far-%1"_s.arg(index, 2, 10, QChar(u'0')));
        components.append(monthly(far.back(), QDateTime(QDate(1950, 1, day), at.time(), Qt::UTC), {}));
    }
    // As many steps, were the rule's end not counted; nearer than the far ones.
    for (int index = 0; index < 30; ++index)
        components.append(monthly(u"ended-%1"_s.arg(index), QDateTime(QDate(1960, 1, day), at.time(), Qt::UTC),
                                  u";UNTIL=19610101T000000Z"_s));
    // Started a few months ago on today's day; last in the calendar.
    int monthsAgo = 2;
    while (at.addMonths(-monthsAgo).date().day() != day)
        ++monthsAgo;
    QStringList near;
    for (int index = 0; index < 3; ++index) {
        near.append(u"near-%1"_s.arg(index));
        components.append(monthly(near.back(), at.addMonths(-monthsAgo), {}));
    }
    const QString problem = m_calendar->add(components);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    CalendarLog log;
    const auto events = connected(std::chrono::seconds(30));
    QStringList read;
    for (int tick = 0; tick < 2; ++tick) {
        const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
        QVERIFY(found);
        for (const QString& uid : std::as_const(near))
            QCOMPARE(occurrencesOf(*found, uid).size(), 1);
        read.clear();
        for (const QString& uid : std::as_const(far)) {
            if (!occurrencesOf(*found, uid).isEmpty())
                read.append(uid);
        }
        QVERIFY2(!read.isEmpty(), "the rules that ended took the query's steps");
        QVERIFY2(read.size() < far.size(), "every event fitted the query's steps");
    }
    qsizetype notRead = 0;
    for (const QString& uid : std::as_const(far)) {
        if (read.contains(uid))
            continue;
        ++notRead;
        // Once over both queries.
        QCOMPARE(log.count(u"nearer now: "_s + uid), 1);
    }
    QCOMPARE(log.count(u"nearer now:"_s), notRead);
}

// The app killed outright while its reader expands a rule that never ends:
// the reader ends with it. A reader whose parent is not the app that started
// it ends at once, and every reader has a limit of processor time.
void TestEdsCalendarEvents::anOrphanedReaderEnds()
{
    const QString problem = m_calendar->receive(hostileInvitations(nowInSeconds()).front().second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QProcess app;
    const auto endApp = qScopeGuard([&] {
        app.kill();
        app.waitForFinished();
    });
    app.start(QStringLiteral(TAMSO_QUIT_WHILE_READING), {QStringLiteral(TAMSO_CALENDAR_READER), u"--stay"_s});
    QVERIFY(QTest::qWaitFor([&] { return app.canReadLine(); }, 60000));
    const qint64 reader = app.readLine().trimmed().toLongLong();
    QVERIFY2(reader > 0, "the program had no reader at work");
    // Set as the reader starts, which a loaded machine may hold up past the
    // moment the program told it (with the end that comes with its parent's).
    QByteArray cpuLimit;
    const bool limited = QTest::qWaitFor(
        [&] {
            QFile limits(u"/proc/%1/limits"_s.arg(reader));
            if (!limits.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray& line : limits.readAll().split('\n')) {
                if (line.startsWith("Max cpu time"))
                    cpuLimit = line;
            }
            return !cpuLimit.isEmpty() && !cpuLimit.contains("unlimited");
        },
        10000);
    QVERIFY2(limited, cpuLimit.constData());
    app.kill();
    QVERIFY(app.waitForFinished(5000));
    QVERIFY(QTest::qWaitFor([&] { return processEnded(reader); }, 2000));

    // Started by one that is not the app it names (as one orphaned between
    // its start and its first step): it reads nothing and ends.
    QProcess orphan;
    orphan.start(QStringLiteral(TAMSO_CALENDAR_READER), {u"1"_s, u"10"_s});
    QVERIFY(orphan.waitForFinished(5000));
    QCOMPARE(orphan.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orphan.exitCode(), 1);
}

TAMSO_TEST_GUILESS_MAIN(TestEdsCalendarEvents)
#include "TestEdsCalendarEvents.moc"
