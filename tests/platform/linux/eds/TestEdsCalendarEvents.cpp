/*
 * Runs EdsCalendarEvents end to end against a private calendar service that initTestCase() starts
 * once. init() makes a calendar before a test or data row, and cleanup() takes it away after. A
 * typical test writes iCalendar text with m_calendar, connects a backend, asks it for a half hour
 * and looks for its own random UID in the answer, so other events cannot disturb the result. The
 * later tests watch what surrounds a query instead: time limits, child processes, threads and the
 * death of the calendar service. An answer that did not come is nullopt, which is different from
 * an empty list.
 */
#include "CalendarServiceFixture.h"
#include "HostileInvitations.h"
#include "TestMain.h"
#include "platform/linux/eds/CalendarEventFromComponent.h"
#include "platform/linux/eds/EdsCalendarEvents.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include <csignal>
#include <libecal/libecal.h>
#include <memory>

using namespace Qt::StringLiterals;

// Lets a CalendarEvent be a test data column: readsEachOccurrence_data() stores it by type and
// QFETCH takes it out again.
Q_DECLARE_METATYPE(CalendarEvent)

char* toString(const CalendarEvent& event)
{
    // An absent text prints as none without quotes, so it cannot be mistaken for an empty one,
    // which prints as a pair of quotes. Long texts are cut to 80 characters to keep a failure
    // readable, such as the one of the title bound row.
    const auto text = [](const std::optional<QString>& value) {
        return value ? u'"' + value->left(80) + (value->size() > 80 ? u"…"_s : u""_s) + u'"' : u"none"_s;
    };
    // Printed in UTC, so two times for the same instant look the same whatever zone they are held
    // in.
    const auto time = [](const std::optional<QDateTime>& value) {
        return value ? value->toUTC().toString(Qt::ISODate) : u"none"_s;
    };
    // QCOMPARE finds this overload through the argument's type and frees the text itself, which is
    // why it comes from QTest::toString. Each arg() call fills the lowest numbers left, so the
    // order of the calls must follow the order of the places. Participation prints as its number.
    // calendarItemID is not printed.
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

// New York's rules since 2007.
const QString easternTime = u"BEGIN:VTIMEZONE\r\nTZID:Eastern Standard Time\r\n"
                            "BEGIN:STANDARD\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                            "RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\n"
                            "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
                            "RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"_s;

// Gives the digits of a time in the zone it is already held in, with no offset or Z. Callers
// therefore convert first: 12:00:30 UTC on 1 July, converted to New York, gives 20250701T080030 in
// the year 2025.
QString wallClock(const QDateTime& time)
{
    return time.toString(u"yyyyMMdd'T'HHmmss"_s);
}

} // namespace

// The backend against evolution-data-server's own registry and calendar
// factory (see CalendarServiceFixture); the reader's edges are tested in
// TestCalendarReaderEdges.
class TestEdsCalendarEvents : public QObject, private CalendarServiceFixture
{
    Q_OBJECT

private Q_SLOTS:
    // QTest knows these four by name. The first two run once around the whole class, the last two
    // around each test function and each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void statusSettlesAfterTheFirstConnect();
    // A slot whose name ends in _data is no test. QTest calls it once before the rows of its test
    // and ahead of init(), so it must not count on the calendar that init() makes.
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
    void theCalendarServiceGoneWhileAReaderWaits();

private:
    // Asks for the half hour centred on the given time, and waits for the answer.
    QList<CalendarEvent> eventsAround(EdsCalendarEvents& events, const QDateTime& time);

    // The moment the rows of readsEachOccurrence_data() are built on. The test asks around this
    // same moment, not around a later now, so the span fits the expected times.
    QDateTime m_now;
};

// A skip or a failure here keeps QTest from running the test functions at all.
void TestEdsCalendarEvents::initTestCase()
{
    if (!PrivateCalendarService::isInstalled())
        QSKIP("evolution-data-server is not installed (scripts/setup installs it)");
    // The fixture's calls return a description of what went wrong, empty on success, and QVERIFY2
    // prints it.
    const QString problem = startService();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// QTest calls this even when initTestCase() skipped or failed, so stopService() must cope with a
// service that was never started.
void TestEdsCalendarEvents::cleanupTestCase()
{
    stopService();
}

// A new calendar for each row keeps one row's floods and endless rules out of the queries of the
// next.
void TestEdsCalendarEvents::init()
{
    const QString problem = createCalendar();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Runs after a failed test too: QVERIFY and QCOMPARE merely return from the test function.
void TestEdsCalendarEvents::cleanup()
{
    removeCalendar();
}

// No answer and an answer without events both come back as an empty list, and only the warning in
// the log tells them apart. Tests that depend on the difference call answerOf() themselves.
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
    // No event loop has run since the constructor, so this sees the state before the connection is
    // settled. The wait on the next line is what lets it proceed.
    QCOMPARE(events.authorizationStatus(), CalendarAuthorization::NotDetermined);
    QTRY_COMPARE_WITH_TIMEOUT(events.authorizationStatus(), CalendarAuthorization::FullAccess, 30000);

    // Asking again connects anew, and says so.
    QVERIFY(QCoro::waitFor(events.requestAccess()));
    QCOMPARE(events.authorizationStatus(), CalendarAuthorization::FullAccess);
}

// A row holds the body of one event, the time zone blocks to store with it, and the event to be
// read. eventID and calendarItemID stay unset here, since readsEachOccurrence() learns them only
// at run time.
void TestEdsCalendarEvents::readsEachOccurrence_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("timeZones");
    QTest::addColumn<CalendarEvent>("expected");

    // Whole seconds, because iCalendar times have no fractions and the comparison is exact.
    m_now = nowInSeconds();
    const QDateTime soon = m_now.addSecs(30);
    // The span asked for ends 900 s after m_now, so the event starts inside it at 30 s and ends
    // outside it at 1800 s. The full end is expected, not one cut to the span.
    const QDateTime later = m_now.addSecs(1800);
    const QString times = u"DTSTART:%1\r\nDTEND:%2\r\n"_s.arg(utc(soon), utc(later));
    // Starts from a default event with just title and times set, so a row names what it adds and
    // any other field that gets filled in shows as a difference.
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
    // The doubled backslash puts a backslash and an n into the iCalendar text, its escape for a
    // line break. The expected notes hold the real line break.
    QTest::newRow("meeting link in the description only")
        << u"SUMMARY:Review\r\nDESCRIPTION:Join: https://meet.google.com/xyz-abcd-efg\\nor call in\r\n"_s + times
        << QStringList() << expected;

    expected = event(u"Notes"_s);
    expected.notes = u"first\nsecond"_s;
    // Two DESCRIPTION properties become one text, in their order, with a line break between them.
    QTest::newRow("descriptions joined") << u"SUMMARY:Notes\r\nDESCRIPTION:first\r\nDESCRIPTION:second\r\n"_s + times
                                         << QStringList() << expected;

    expected = event(u"Call"_s);
    expected.url = u"https://zoom.us/j/123456789"_s;
    QTest::newRow("url") << u"SUMMARY:Call\r\nURL:https://zoom.us/j/123456789\r\n"_s + times << QStringList()
                         << expected;

    expected = event(u"Room"_s);
    expected.location = u"Room 4"_s;
    expected.structuredLocationTitle = u"Room 4 https://meet.google.com/qrs-tuvw-xyz"_s;
    // The title is a parameter of the property, not its value, and needs its quotes because it
    // contains colons.
    QTest::newRow("structured location title")
        << u"SUMMARY:Room\r\nLOCATION:Room 4\r\nX-APPLE-STRUCTURED-LOCATION;VALUE=URI;"
           "X-TITLE=\"Room 4 https://meet.google.com/qrs-tuvw-xyz\":geo:52.5,13.4\r\n"_s
               + times
        << QStringList() << expected;

    // Without a SUMMARY the title has to be absent, not an empty string.
    expected = event(std::nullopt);
    expected.cancelled = true;
    QTest::newRow("cancelled, no title") << u"STATUS:CANCELLED\r\n"_s + times << QStringList() << expected;

    // An all-day event has dates without a zone, read here as days on the local clock, so the date
    // comes from local time and not from UTC.
    const QDate today = m_now.toLocalTime().date();
    expected = event(u"Holiday"_s);
    expected.allDay = true;
    expected.start = today.startOfDay();
    // DTEND is exclusive: a single day ends on the next date, so the expected end is the start of
    // tomorrow.
    expected.end = today.addDays(1).startOfDay();
    QTest::newRow("all day") << u"SUMMARY:Holiday\r\nDTSTART;VALUE=DATE:%1\r\nDTEND;VALUE=DATE:%2\r\n"_s.arg(
        today.toString(u"yyyyMMdd"_s), today.addDays(1).toString(u"yyyyMMdd"_s))
                             << QStringList() << expected;

    // Another attendee who accepted stands in front of the one under test in all five rows. A
    // reader that took the first answer it met would report Accepted and fail four of them.
    const QString organizer = u"ORGANIZER:mailto:boss@example.com\r\n"
                              "ATTENDEE;PARTSTAT=ACCEPTED:mailto:boss@example.com\r\n"_s;
    // PARTSTAT counts only on the attendee that is the calendar's own user, matched without regard
    // to case. In the last row someone else declined, which says nothing about the user, so
    // Unknown is expected.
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
    // The expected event is built anew for each answer, so nothing carries over from the row
    // before.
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
    // The body has New York's clock digits, while the expected event keeps the original instants.
    // QDateTime compares instants, so a match shows that the offset defined in the zone block was
    // applied.
    QTest::newRow("start in a time zone the invitation defines")
        << u"SUMMARY:Zoned\r\nDTSTART;TZID=Eastern Standard Time:%1\r\n"
           "DTEND;TZID=Eastern Standard Time:%2\r\n"_s.arg(wallClock(soon.toTimeZone(newYork)),
                                                           wallClock(later.toTimeZone(newYork)))
        << QStringList {easternTime} << expected;

    // The digits carry neither a zone nor a Z, so the same text means another instant on a machine
    // in another zone. Converting to local time first makes it come out as the expected one.
    expected = event(u"Floating"_s);
    QTest::newRow("floating start, read on the local clock") << u"SUMMARY:Floating\r\nDTSTART:%1\r\nDTEND:%2\r\n"_s.arg(
        wallClock(soon.toLocalTime()), wallClock(later.toLocalTime()))
                                                             << QStringList() << expected;

    // The stored title is 1000 characters over the bound, and exactly maxCalendarTextLength of
    // them must be left.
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
    // The zone blocks go in together with the event, since the event's TZID refers to them.
    const QString problem = m_calendar->add(timeZones + QStringList {vevent(uid, body)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const auto events = connected();
    QCOMPARE(events->authorizationStatus(), CalendarAuthorization::FullAccess);
    const QList<CalendarEvent> found = occurrencesOf(eventsAround(*events, m_now), uid);
    // Must come before front(), which may not be called on an empty list. A failing QCOMPARE
    // returns from the test.
    QCOMPARE(found.size(), 1);
    QVERIFY(!found.front().calendarItemID.isEmpty());
    // The two identifiers cannot be known when the row is built. The UID is the one just made; the
    // item's ID is only required not to be empty and is then copied, so the events can be compared
    // whole.
    expected.eventID = uid;
    expected.calendarItemID = found.front().calendarItemID;
    QCOMPARE(found.front(), expected);
}

void TestEdsCalendarEvents::expandsADailyRule()
{
    const QDateTime now = nowInSeconds();
    // The rule's first start is a day back. With now at 12:00:00 it began yesterday at 12:00:30,
    // and the span from 11:45 to 12:15 holds just today's repetition, at 12:00:30.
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

// A changed occurrence is a second component with the same UID, whose RECURRENCE-ID names the
// start it replaces. With now at 12:00:00, today's 12:00:30 is replaced by one at 14:00:30.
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
    // The original time must be empty, or the meeting would be announced at an hour it no longer
    // has.
    QCOMPARE(occurrencesOf(eventsAround(*events, now), uid).size(), 0);
    const QList<CalendarEvent> found = occurrencesOf(eventsAround(*events, moved), uid);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.front().title, u"Moved"_s);
    QCOMPARE(found.front().start, moved);
    // Shows that the change touched one day alone and the rule goes on as before.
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
    // Held by a pointer so that the test can remove the calendar midway, and so that a failed
    // check on the way removes it as well.
    auto added = std::make_unique<LocalCalendar>(m_registry);
    QString problem = added->create();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = added->add(
        {vevent(uid, u"SUMMARY:Added\r\nDTSTART:%1\r\nDTEND:%2\r\n"_s.arg(utc(now), utc(now.addSecs(600))))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The backend connected before this calendar existed and learns of it in its own time. The
    // macro evaluates the whole expression again on each try, so each try is a new query.
    QTRY_COMPARE_WITH_TIMEOUT(occurrencesOf(eventsAround(*events, now), uid).size(), 1, 20000);

    // Destroying the object takes its calendar away, after which the event must vanish from the
    // answers without a new connection.
    added.reset();
    QTRY_COMPARE_WITH_TIMEOUT(occurrencesOf(eventsAround(*events, now), uid).size(), 0, 20000);
    QCOMPARE(events->authorizationStatus(), CalendarAuthorization::FullAccess);
}

// A row is a repeat rule, the age of its first start in days, and how many of its occurrences the
// answer may hold. The meeting stored beside it must be read in all of them.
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
    // The starts fall on whole minutes from now, from 15 minutes before to 14 minutes after, which
    // makes 30. The one at exactly 15 minutes after lies on the open end of the span and does not
    // count.
    QTest::newRow("every minute, since 1970")
        << u"RRULE:FREQ=MINUTELY\r\n"_s << int(QDate(1970, 1, 1).daysTo(QDate::currentDate())) << 30;
    // Far more steps through the rule than occurrences: left out, alone.
    QTest::newRow("every second of February's 30th days")
        << u"RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"_s << 365 << 0;
    // Its 50,000 seconds are over not quite 14 hours after the start a year ago, so nothing falls
    // into the span. To know that, the count has to be followed from the first start.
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
    // Both events go into the same calendar, so a single query has to deal with the flood and
    // still deliver the meeting, which is due in 60 s.
    const QString problem = m_calendar->add(
        {vevent(flood, u"SUMMARY:Flood\r\nDTSTART:%1\r\nDURATION:PT1S\r\n"_s.arg(utc(now.addDays(-daysAgo))) + rule),
         vevent(meeting,
                u"SUMMARY:Due\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\nDTSTART:%1\r\nDTEND:%2\r\n"_s.arg(
                    utc(now.addSecs(60)), utc(now.addSecs(1800))))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Long enough for any machine, far too short for an expansion from the start.
    const auto events = connected(std::chrono::seconds(20));
    // Asked without eventsAround(), so that a query that ran out of time fails on the next line
    // instead of passing for an empty answer.
    const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
    QVERIFY(found);
    QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    QCOMPARE(occurrencesOf(*found, flood).size(), expected);
}

// Rules whose occurrences near now depend on where the first start lay. A reader that jumps ahead
// through a long rule must land on the same beats as one that steps through it from the start.
void TestEdsCalendarEvents::expandsAsFromTheFirstStart_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QStringList>("timeZones");

    const QDateTime now = nowInSeconds();
    const QTimeZone newYork("America/New_York");
    // Writes a first start that many seconds before now, line end included.
    const auto ago = [&](qint64 seconds) {
        return u"DTSTART:"_s + utc(now.addSecs(-seconds)) + u"\r\n"_s;
    };
    // The 86,405 s since the start are 2,979 steps of 29 s and 14 s more, so the nearest
    // occurrences lie 14 s before now and 15 s after it. Counting from anywhere else would shift
    // them.
    QTest::newRow("every 29 s") << ago(86400 + 5) << QStringList {u"RRULE:FREQ=SECONDLY;INTERVAL=29"_s}
                                << QStringList();
    QTest::newRow("every 7 min") << ago(20 * 86400 + 17) << QStringList {u"RRULE:FREQ=MINUTELY;INTERVAL=7"_s}
                                 << QStringList();
    // 730 days are exactly 3,504 steps of 5 h, so the latest occurrence began 1,234 s ago. That is
    // before the span, which starts 900 s ago, yet its hour reaches into it and it has to be
    // found.
    QTest::newRow("every 5 h for two years") << ago(730 * 86400 + 1234) + u"DURATION:PT1H\r\n"_s
                                             << QStringList {u"RRULE:FREQ=HOURLY;INTERVAL=5"_s} << QStringList();
    QTest::newRow("at seconds 10 and 20 of each minute")
        << ago(3 * 86400) << QStringList {u"RRULE:FREQ=MINUTELY;BYSECOND=10,20"_s} << QStringList();
    QTest::newRow("daily for ten years, an hour long")
        << ago(3650 * 86400 + 600) + u"DURATION:PT1H\r\n"_s << QStringList {u"RRULE:FREQ=DAILY"_s} << QStringList();
    // On today's weekday and the one three days on, from a week of the rule's
    // own some five years ago: one occurrence now, whatever the day.
    const QStringList weekdays {u"MO"_s, u"TU"_s, u"WE"_s, u"TH"_s, u"FR"_s, u"SA"_s, u"SU"_s};
    // Counts from 0 for Monday, to match the list, where dayOfWeek() counts from 1.
    const int today = now.date().dayOfWeek() - 1;
    // The start lies 1,806 days back, which is 86 steps of three weeks, so the current week is one
    // of the rule's. The remainder wraps the second day round the week: from Sunday, 6 + 3 gives
    // 2, Wednesday.
    QTest::newRow("every third week on two days") << ago(3 * 86 * 7 * 86400)
                                                  << QStringList {u"RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=%1,%2"_s.arg(
                                                         weekdays.at(today), weekdays.at((today + 3) % 7))}
                                                  << QStringList();
    // The one row that expects no occurrences. The test recognises it by the word "ended" in its
    // name, so a new name must keep that word.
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
    // No zone in the start, so both the reader and the library have to take it on the machine's
    // local clock.
    QTest::newRow("every 15 min on the local clock")
        << u"DTSTART:%1\r\n"_s.arg(wallClock(now.addDays(-50).toLocalTime()))
        << QStringList {u"RRULE:FREQ=MINUTELY;INTERVAL=15"_s} << QStringList();
}

// Has no expected times written down: it expands the stored event with the calendar library
// itself, from the first start, and requires the reader to give the same starts and ends for the
// same span.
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
    // The caller owns the list and the components in it. Both are freed together further down,
    // once the expansion is done with them.
    GSList* stored = nullptr;
    QVERIFY(e_cal_client_get_objects_for_uid_sync(m_calendar->client(), uid.toUtf8().constData(), &stored, nullptr,
                                                  nullptr));
    QCOMPARE(g_slist_length(stored), 1u);
    // Borrowed from the stored component and valid only as long as that one, so the list must not
    // be freed before the expansion.
    ICalComponent* component = e_cal_component_get_icalcomponent(static_cast<ECalComponent*>(stored->data));
    // Belongs to the library and is not released here, unlike the two times made with it.
    ICalTimezone* utcZone = i_cal_timezone_get_utc_timezone();
    ICalTime* spanStart = i_cal_time_new_from_timet_with_zone(now.addSecs(-900).toSecsSinceEpoch(), FALSE, utcZone);
    ICalTime* spanEnd = i_cal_time_new_from_timet_with_zone(now.addSecs(900).toSecsSinceEpoch(), FALSE, utcZone);
    // The expansion below takes this zone for times that name none, so it must be the system's for
    // the row on the local clock.
    e_cal_client_set_default_timezone(m_calendar->client(),
                                      i_cal_timezone_get_builtin_timezone(QTimeZone::systemTimeZoneId().constData()));
    QList<QPair<qint64, qint64>> expected;
    // Calls back once for each occurrence in the span. A C callback can capture nothing, so the
    // list to fill travels as the data pointer, and returning TRUE asks for the next occurrence.
    e_cal_recur_generate_instances_sync(
        component, spanStart, spanEnd,
        [](ICalComponent*, ICalTime* start, ICalTime* end, gpointer data, GCancellable*, GError**) -> gboolean {
            // Each time is turned into seconds in the zone it carries, which makes it comparable
            // with the reader's whatever zone the event was written in.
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
    // Without this, a row in which both sides found nothing would pass and prove nothing.
    QVERIFY(!expected.isEmpty() || QByteArray(QTest::currentDataTag()).contains("ended"));

    // What is read, not how fast: a rule expanded from its first start (some
    // 14,400 steps) takes a few tenths of a second of the reader's time, more
    // in a sanitizer build, and one event's share of a 5-s query is half a second.
    const auto events = connected(std::chrono::seconds(30));
    QList<QPair<qint64, qint64>> found;
    for (const CalendarEvent& occurrence : occurrencesOf(eventsAround(*events, now), uid))
        found.append({occurrence.start->toSecsSinceEpoch(), occurrence.end->toSecsSinceEpoch()});
    // Lists are compared in order, so the reader must also deliver the occurrences in the sequence
    // the library does.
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
    // A limit of zero has to give no answer at all. An empty list would claim that there are no
    // meetings.
    QCOMPARE(answerOf(impatient->events(now.addSecs(-900), now.addSecs(900))), std::nullopt);
    impatient.reset();

    // A second backend reads the event normally, so the query left behind does not spoil the
    // calendar for others.
    const auto events = connected();
    QCOMPARE(occurrencesOf(eventsAround(*events, now), uid).size(), 1);
}

void TestEdsCalendarEvents::hostileInvitationsLeaveTheMeeting_data()
{
    QTest::addColumn<QStringList>("hostile");

    // A row is named after the form of invitation and holds the components to be received.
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
    // Taken before the backend exists, so that any process found later beyond these was started on
    // its behalf.
    const QList<qint64> before = childProcesses();
    const auto events = connected(std::chrono::seconds(1));
    // Nothing runs for an app that does not read its calendars.
    QCOMPARE(childProcessesSince(before), QList<qint64>());
    // The app's first read starts a reader of its own, and one ahead for the
    // next: here before the invitations came.
    (void)answerOf(events->events(now.addSecs(-900), now.addSecs(900)));

    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem = m_calendar->receive(hostile);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = m_calendar->add({dueMeetMeeting(meeting, now)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Counted after the first read, so that threads which stay once a query has run are part of
    // the number later ticks are held to.
    const qsizetype threads = threadCount();
    for (int tick = 0; tick < 3; ++tick) {
        // As the app reads, a minute after its last read: with the reader
        // started ahead ready.
        QVERIFY2(QTest::qWaitFor([&] { return aReaderWaits(before); }, 30000),
                 qPrintable(u"no reader ready for tick %1"_s.arg(tick)));
        // Moves the span by 4 s a tick, far less than the quarter hour on either side of now.
        const QDateTime at = now.addSecs(4 * tick);
        const std::optional<QList<CalendarEvent>> found = answerOf(events->events(at.addSecs(-900), at.addSecs(900)));
        QVERIFY2(found, qPrintable(u"no answer on tick %1"_s.arg(tick)));
        QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
        // The query's readers are gone; at most the one for the next waits.
        QTRY_VERIFY_WITH_TIMEOUT(childProcessesSince(before).size() <= 1 && threadCount() <= threads, 5000);
    }
}

// A backend destroyed while a hostile query is out, as at quit: the query's
// answer is cancelled at once, and its reader is killed and soon gone.
void TestEdsCalendarEvents::nothingRunsOnOnceTheBackendIsGone()
{
    const QDateTime now = nowInSeconds();
    // The first of the hostile forms, used here and when quitting because its expansion keeps a
    // reader busy.
    const QString problem = m_calendar->receive(hostileInvitations(now).front().second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const QList<qint64> children = childProcesses();
    // A limit far beyond the wait below, so the query is still out when the backend is destroyed
    // and does not end by running out of time.
    auto events = connected(std::chrono::seconds(30));
    const qsizetype threads = threadCount();
    QFuture<std::optional<QList<CalendarEvent>>> answer = events->events(now.addSecs(-900), now.addSecs(900));
    // Until the reader is expanding the hostile rule.
    QTest::qWait(1500);
    // Had the query finished already, the checks after the reset would show nothing about
    // cancelling.
    QVERIFY(!answer.isFinished());
    QVERIFY(!childProcessesSince(children).isEmpty());
    events.reset();
    // Checked with no event loop in between, so the cancelling has to happen within the destructor
    // itself.
    QVERIFY(answer.isCanceled());
    // Killed without waiting for it, and no reader left waiting: reaped as
    // soon as they have gone.
    QTRY_VERIFY_WITH_TIMEOUT(childProcessesSince(children).isEmpty(), 2000);
    QCOMPARE_LE(threadCount(), threads);
}

// An install that lost its reader: the calendar did not answer, as a slow one.
void TestEdsCalendarEvents::withoutItsReaderNothingIsAnswered()
{
    const QDateTime now = nowInSeconds();
    // Access is still reported as full with a path that leads nowhere, since the connection to the
    // calendars does not need the reader. Only the query fails.
    EdsCalendarEvents events(std::chrono::seconds(5), m_home.filePath(u"no-such-reader"_s));
    QTRY_COMPARE_WITH_TIMEOUT(events.authorizationStatus(), CalendarAuthorization::FullAccess, 30000);
    // Has to be set before the query that warns. QTest fails the test if the message never comes,
    // so this also checks that the loss is reported.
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
    // Starts a separate program, as quitting cannot be tried in the test's own process. Both paths
    // come from the build, and the reader's is passed on as the argument.
    app.start(QStringLiteral(TAMSO_QUIT_WHILE_READING), {QStringLiteral(TAMSO_CALENDAR_READER)});
    QVERIFY(app.waitForFinished(60000));
    const QByteArray errors = app.readAllStandardError();
    // Checked ahead of the exit status, so that a sanitizer's report is shown in full rather than
    // just the failure it led to.
    QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"), errors.constData());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == 0, errors.constData());
    // The program prints its reader's process ID. Text that is not a number gives 0, which the
    // next check rejects. The reader is no child of this test, so it is looked up by that ID
    // instead of through childProcesses().
    const qint64 reader = app.readAllStandardOutput().trimmed().toLongLong();
    QVERIFY2(reader > 0, "the program had no reader at work when it quit");
    // Killed as the program quit, and reaped by whoever took it in.
    QVERIFY(QTest::qWaitFor([&] { return processEnded(reader); }, 2000));
}

// The calendar factory ends (it crashed, or the session's services were
// restarted) while the reader for the next query waits with the calendars it
// opened: the query opens them anew, and the meeting is read.
void TestEdsCalendarEvents::theCalendarServiceGoneWhileAReaderWaits()
{
    const QDateTime now = nowInSeconds();
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString problem = m_calendar->add({dueMeetMeeting(meeting, now)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QList<qint64> before = childProcesses();
    const auto events = connected(std::chrono::seconds(5));
    QVERIFY(answerOf(events->events(now.addSecs(-900), now.addSecs(900))));
    // The reader has to be waiting before the service is killed, or the query would simply start
    // one afterwards and never meet the closed calendars.
    QVERIFY(QTest::qWaitFor([&] { return aReaderWaits(before); }, 30000));

    bool died = false;
    // The test's own client serves as the witness that the loss has been noticed. The plus sign
    // turns the lambda into the plain function pointer that G_CALLBACK needs.
    g_signal_connect(m_calendar->client(), "backend-died",
                     G_CALLBACK(+[](EClient*, gpointer data) { *static_cast<bool*>(data) = true; }), &died);
    // The client outlives this function while the flag does not, so the handler must go on every
    // way out, failed checks included.
    const auto forget = qScopeGuard([&] { g_signal_handlers_disconnect_by_data(m_calendar->client(), &died); });
    // The factory, and any process of its that serves calendars, on this test's bus only.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    QVERIFY(bus);
    const auto dropBus = qScopeGuard([&] { g_object_unref(bus); });
    GVariant* names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    QVERIFY(names);
    GVariantIter* iter = nullptr;
    const char* name = nullptr;
    int killed = 0;
    // The iterator is allocated for the caller and freed after the loop, while the reply it walks
    // through has to stay alive until then.
    g_variant_get(names, "(as)", &iter);
    while (g_variant_iter_loop(iter, "&s", &name)) {
        const QByteArray busName(name);
        // The names are matched by their beginnings, so whatever follows does not matter. The
        // registry's process does not match and must keep running, since the backend stays
        // connected to it.
        if (!busName.startsWith("org.gnome.evolution.dataserver.Calendar")
            && !busName.startsWith("org.gnome.evolution.dataserver.Subprocess.Backend.Calendar"))
            continue;
        GVariant* pid = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
            g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        // A name may have lost its owner since the list was made, for example when the same
        // process held two names and was killed for the first.
        if (!pid)
            continue;
        guint32 process = 0;
        g_variant_get(pid, "(u)", &process);
        g_variant_unref(pid);
        // Process ID 0 would send the signal to the test's own process group, so it is excluded.
        if (process > 0 && ::kill(pid_t(process), SIGKILL) == 0)
            ++killed;
    }
    g_variant_iter_free(iter);
    g_variant_unref(names);
    // If nothing was killed, the wait for the signal would fail without saying why.
    QCOMPARE_GE(killed, 1);
    // Told to every client of the factory at once; the waiting reader is one.
    QTRY_VERIFY_WITH_TIMEOUT(died, 10000);

    // Asked only once the loss is known, so this query is the one that meets the calendars the
    // waiting reader had opened.
    const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
    QVERIFY(found);
    QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
}

TAMSO_TEST_GUILESS_MAIN(TestEdsCalendarEvents)
#include "TestEdsCalendarEvents.moc"
