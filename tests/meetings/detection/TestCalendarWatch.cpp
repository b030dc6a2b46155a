/*
 * Checks how a calendar watch turns events into video meetings and how often it queries the
 * calendar for them. Some tests pass events straight to the static functions that read them; the
 * others build a watch over a fake calendar, change what it stores or how it answers, then compare
 * the meetings returned and, in several cases, the queries recorded. The time is handed over with
 * each question, so a minute of keeping or a long back-off passes without waiting. Answers come as
 * futures: a helper runs the event loop until one is finished, except where a test needs it still
 * pending.
 */
#include "TestMain.h"
#include "meetings/detection/CalendarWatch.h"
#include "platform/fake/FakeCalendarEvents.h"

#include <QTest>
#include <QTimeZone>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;

// The calendar watch over a scripted calendar, around 10:00 UTC.
class TestCalendarWatch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once per
    // row it added.
    void readingOneEvent_data();
    void readingOneEvent();
    void theIdentifierIsTheOccurrences_data();
    void theIdentifierIsTheOccurrences();
    void listsTheHalfHourAroundByStart();
    void eachOccurrenceIsReadWithItsOwnTexts();
    void withoutFullAccessNothingIsRead_data();
    void withoutFullAccessNothingIsRead();
    void answersAreKeptForAMinute_data();
    void answersAreKeptForAMinute();
    void aSlowCalendarIsAskedLessAndLessOften();
    void aQuestionOutIsFollowedNotRepeated();
    void aWatchGoneWhileAskingLeavesTheLastAnswer_data();
    void aWatchGoneWhileAskingLeavesTheLastAnswer();
};

namespace {

// Fixed, so that identifiers can be compared as literal text and later moments are plain offsets
// from it.
const QDateTime now(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
const QString meet = u"https://meet.google.com/abc-defg-hij"_s;

// An event with a Meet link in its location, 10:00 to 10:30.
CalendarEvent linkedEvent(const QString& id = u"standup"_s)
{
    CalendarEvent e;
    e.eventID = id;
    e.title = u"Stand-up"_s;
    e.start = now;
    e.end = now.addSecs(1800);
    e.location = meet;
    return e;
}

// The watch's answer, once it has come.
QList<CalendarVideoMeeting> meetingsAround(CalendarWatch& watch, const QDateTime& date)
{
    // The watch must outlive this wait; the test that destroys it early holds the future itself.
    QFuture<QList<CalendarVideoMeeting>> answer = watch.videoMeetings(date);
    // A hang fails here, also where no meeting is expected.
    if (!QTest::qWaitFor([&] { return answer.isFinished(); })) {
        // QFAIL would return without a value, which a function returning a list can't do. This
        // records the failure and the caller goes on with an empty list.
        QTest::qFail("no answer", __FILE__, __LINE__);
        return {};
    }
    return answer.result();
}

} // namespace

void TestCalendarWatch::readingOneEvent_data()
{
    QTest::addColumn<CalendarEvent>("input");
    // Empty when the event is not listed.
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("title");

    QTest::newRow("a link in the location") << linkedEvent() << u"Google Meet"_s << u"Stand-up"_s;
    CalendarEvent e = linkedEvent();
    // The template already carries a Meet link in its location. Unless that is cleared, the row
    // would pass on it and say nothing about the field under test.
    e.location.reset();
    e.notes = u"Agenda\n\nJoin: https://zoom.us/j/42"_s;
    QTest::newRow("a link only in the notes") << e << u"Zoom"_s << u"Stand-up"_s;
    e = linkedEvent();
    e.location.reset();
    e.url = u"https://teams.live.com/meet/1"_s;
    QTest::newRow("a link in the URL") << e << u"Teams"_s << u"Stand-up"_s;
    e = linkedEvent();
    e.location.reset();
    e.structuredLocationTitle = u"meet.jit.si/room"_s;
    QTest::newRow("a link in the structured location") << e << u"Jitsi"_s << u"Stand-up"_s;
    e = linkedEvent();
    e.location.reset();
    e.title = u"Stand-up at https://meet.google.com/x"_s;
    // The title is shown to the user but not searched, so a link there doesn't make the event a
    // meeting.
    QTest::newRow("a link only in the title") << e << QString() << QString();
    e = linkedEvent();
    e.location = u"https://zoom.us/j/1"_s;
    // Which field holds the link doesn't decide between services: Meet wins from the notes
    // although the location names Zoom.
    e.notes = meet;
    QTest::newRow("two services: the earlier row") << e << u"Google Meet"_s << u"Stand-up"_s;
    // Whoever sends the invitation writes its texts: only their starts are read.
    const QString filler(CalendarWatch::linkSearchLength - meet.size(), u'x');
    e = linkedEvent();
    e.location.reset();
    // The link has 36 characters, so the filler stops 36 short of the limit and the link's last
    // character is the last one read. A limit one smaller would cut it.
    e.notes = filler + meet;
    QTest::newRow("a link ending the part of the notes read") << e << u"Google Meet"_s << u"Stand-up"_s;
    // Here the filler takes up the whole limit and the link starts at the first character past it.
    // The long URL adds text but no link, so nothing is found in either field.
    e.notes = QString(CalendarWatch::linkSearchLength, u'x') + meet;
    e.url = QString(CalendarWatch::linkSearchLength * 4, u'y');
    QTest::newRow("a link beyond the part of the notes read") << e << QString() << QString();
    e = linkedEvent();
    e.allDay = true;
    QTest::newRow("all-day") << e << QString() << QString();
    e = linkedEvent();
    e.cancelled = true;
    QTest::newRow("cancelled") << e << QString() << QString();
    e = linkedEvent();
    e.participation = CalendarEvent::Participation::Declined;
    QTest::newRow("declined") << e << QString() << QString();
    // Still the event of the declined row: only the participation changes, so the different
    // outcome comes from that alone.
    e.participation = CalendarEvent::Participation::Tentative;
    QTest::newRow("tentative") << e << u"Google Meet"_s << u"Stand-up"_s;
    e.participation = CalendarEvent::Participation::Pending;
    QTest::newRow("unanswered") << e << u"Google Meet"_s << u"Stand-up"_s;
    e = linkedEvent();
    // A meeting needs both ends of its time, so either one absent drops the event even though its
    // link is good.
    e.start.reset();
    QTest::newRow("no start") << e << QString() << QString();
    e = linkedEvent();
    e.end.reset();
    QTest::newRow("no end") << e << QString() << QString();
    e = linkedEvent();
    e.title = u"  Stand-up \n"_s;
    QTest::newRow("a title with blanks around") << e << u"Google Meet"_s << u"Stand-up"_s;
    e.title = u" \t\n "_s;
    QTest::newRow("a blank title") << e << u"Google Meet"_s << u"Meeting"_s;
    e.title.reset();
    QTest::newRow("no title") << e << u"Google Meet"_s << u"Meeting"_s;
}

void TestCalendarWatch::readingOneEvent()
{
    QFETCH(CalendarEvent, input);
    QFETCH(QString, service);
    QFETCH(QString, title);

    const std::optional<CalendarVideoMeeting> read = CalendarWatch::meeting(input);
    // An empty service in the row means that no meeting may come back. It also guards the block
    // below: rows without a start or end expect nothing, so the optional times are dereferenced
    // only where they are set.
    QCOMPARE(read.has_value(), !service.isEmpty());
    if (read) {
        QCOMPARE(read->service, service);
        QCOMPARE(read->title, title);
        QCOMPARE(read->start, *input.start);
        QCOMPARE(read->end, *input.end);
    }
}

void TestCalendarWatch::theIdentifierIsTheOccurrences_data()
{
    QTest::addColumn<CalendarEvent>("input");
    QTest::addColumn<QString>("id");

    QTest::newRow("today's") << linkedEvent() << u"standup@2026-12-14T10:00:00Z"_s;
    CalendarEvent e = linkedEvent();
    // The event identifier is the same as today's; only the start in the suffix tells the two
    // occurrences apart.
    e.start = now.addDays(-1);
    e.end = now.addDays(-1).addSecs(1800);
    QTest::newRow("yesterday's") << e << u"standup@2026-12-13T10:00:00Z"_s;
    e = linkedEvent();
    // Copenhagen is an hour ahead of UTC in December, so 11:00 there is 10:00Z and the identifier
    // equals that of the first row.
    e.start = QDateTime(QDate(2026, 12, 14), QTime(11, 0), QTimeZone("Europe/Copenhagen"));
    QTest::newRow("in another zone, in UTC") << e << u"standup@2026-12-14T10:00:00Z"_s;
    e = linkedEvent(QString());
    e.calendarItemID = u"item-7"_s;
    QTest::newRow("the item's identifier without an event's") << e << u"item-7@2026-12-14T10:00:00Z"_s;
}

void TestCalendarWatch::theIdentifierIsTheOccurrences()
{
    QFETCH(CalendarEvent, input);
    QFETCH(QString, id);
    // Rows here must be events that are listed, because the result is dereferenced without a
    // check.
    QCOMPARE(CalendarWatch::meeting(input)->id, id);
}

void TestCalendarWatch::listsTheHalfHourAroundByStart()
{
    FakeCalendarEvents calendar;
    CalendarEvent earlier = linkedEvent(u"a"_s);
    earlier.start = now.addSecs(-1200);
    earlier.end = now.addSecs(2400);
    CalendarEvent sameStartFirst = linkedEvent(u"b"_s);
    CalendarEvent noLink = linkedEvent(u"c"_s);
    noLink.location = u"Room 4"_s;
    CalendarEvent sameStartSecond = linkedEvent(u"d"_s);
    sameStartSecond.location = u"https://zoom.us/j/1"_s;
    // Stored out of order on purpose: b, c, a, d must come back as a, b, d, with c dropped for
    // want of a link.
    calendar.stored = {sameStartFirst, noLink, earlier, sameStartSecond};
    CalendarWatch watch(calendar);

    QList<QString> ids;
    for (const CalendarVideoMeeting& meeting : meetingsAround(watch, now)) {
        // Keeps what stands before the @, so "a@2026-12-14T09:40:00Z" becomes "a".
        ids.append(meeting.id.section(u'@', 0, 0));
    }
    // An event that started 20 minutes ago is listed; equal starts keep the calendar's order.
    QCOMPARE(ids, (QList<QString> {u"a"_s, u"b"_s, u"d"_s}));
    // One question makes one query, reaching 15 minutes to either side of the time asked about.
    QCOMPARE(calendar.queries, (QList<QPair<QDateTime, QDateTime>> {{now.addSecs(-900), now.addSecs(900)}}));
}

void TestCalendarWatch::eachOccurrenceIsReadWithItsOwnTexts()
{
    // Occurrences of one event: the same texts, a moved one without the link,
    // and one moved to another service.
    QList<CalendarEvent> events(3, linkedEvent());
    // Entries 0 and 2 stay identical, start included, and both must be listed: equal occurrences
    // are not merged.
    events[1].start = now.addSecs(60);
    events.append(linkedEvent());
    events.back().start = now.addSecs(120);
    events.back().location = u"Room 4"_s;
    events.append(linkedEvent());
    events.back().start = now.addSecs(180);
    events.back().location = u"https://zoom.us/j/1"_s;

    QStringList services;
    for (const CalendarVideoMeeting& meeting : CalendarWatch::meetings(events))
        services.append(meeting.service);
    // In order of start: two at 10:00, one at 10:01, none for 10:02, whose location lost the link,
    // and Zoom at 10:03. A result remembered by event identifier alone would give Meet for the
    // last two as well.
    QCOMPARE(services, (QStringList {u"Google Meet"_s, u"Google Meet"_s, u"Google Meet"_s, u"Zoom"_s}));
}

void TestCalendarWatch::withoutFullAccessNothingIsRead_data()
{
    QTest::addColumn<CalendarAuthorization>("status");
    QTest::newRow("not determined") << CalendarAuthorization::NotDetermined;
    QTest::newRow("restricted") << CalendarAuthorization::Restricted;
    QTest::newRow("denied") << CalendarAuthorization::Denied;
    QTest::newRow("write only") << CalendarAuthorization::WriteOnly;
}

void TestCalendarWatch::withoutFullAccessNothingIsRead()
{
    QFETCH(CalendarAuthorization, status);
    FakeCalendarEvents calendar;
    calendar.stored = {linkedEvent()};
    CalendarWatch watch(calendar);
    QCOMPARE(meetingsAround(watch, now).size(), 1);

    calendar.status = status;
    // Two minutes on, the kept answer is too old to use, so a query would be due. The count
    // staying at 1 shows that access is checked before the calendar is asked.
    QCOMPARE(meetingsAround(watch, now.addSecs(120)), QList<CalendarVideoMeeting> {});
    QCOMPARE(calendar.queries.size(), 1);

    // Granted again, within a minute of the last fetch: read at once.
    calendar.stored.append(linkedEvent(u"retro"_s));
    QVERIFY(QCoro::waitFor(watch.requestAccess()));
    // One second after the first fetch a kept answer would still list 1. Getting 2 shows that it
    // did not survive the loss and return of access.
    QCOMPARE(meetingsAround(watch, now.addSecs(1)).size(), 2);
    QCOMPARE(calendar.queries.size(), 2);
}

void TestCalendarWatch::answersAreKeptForAMinute_data()
{
    QTest::addColumn<qint64>("later");
    QTest::addColumn<int>("listed");
    // Qt Test compares each value's type with its column's, so the seconds are cast to qint64; a
    // plain int would be rejected.
    QTest::newRow("59 s later") << qint64(59) << 1;
    QTest::newRow("60 s later") << qint64(60) << 2;
    // A time before the fetch, as after the clock was set back, still gets the kept answer.
    QTest::newRow("earlier than the fetch") << qint64(-300) << 1;
}

void TestCalendarWatch::answersAreKeptForAMinute()
{
    QFETCH(qint64, later);
    QFETCH(int, listed);
    FakeCalendarEvents calendar;
    calendar.stored = {linkedEvent()};
    CalendarWatch watch(calendar);
    QCOMPARE(meetingsAround(watch, now).size(), 1);

    calendar.stored.append(linkedEvent(u"retro"_s));
    QCOMPARE(meetingsAround(watch, now.addSecs(later)).size(), listed);
}

void TestCalendarWatch::aSlowCalendarIsAskedLessAndLessOften()
{
    FakeCalendarEvents calendar;
    calendar.stored = {linkedEvent()};
    CalendarWatch watch(calendar);
    QCOMPARE(meetingsAround(watch, now).size(), 1);

    // Late answers leave the last one; the calendar is asked again 4 s later,
    // then 8, 16 … up to 5 minutes while it stays slow.
    calendar.answers = false;
    // Never seen while the calendar is slow, so a count of 2 in the loop would mean a late answer
    // got through.
    calendar.stored.append(linkedEvent(u"retro"_s));
    QList<qint64> askedAt;
    for (qint64 second = 60; second <= 1200; ++second) {
        // The queries are counted around each question, which tells a second that reached the
        // calendar from one answered out of what was kept.
        const qsizetype before = calendar.queries.size();
        QCOMPARE(meetingsAround(watch, now.addSecs(second)).size(), 1);
        if (calendar.queries.size() > before)
            askedAt.append(second);
    }
    // The gaps are 4, 8, 16, 32, 64, 128 and 256 s; doubling again would give 512, so the limit of
    // 300 holds from there on.
    QCOMPARE(askedAt, (QList<qint64> {60, 64, 72, 88, 120, 184, 312, 568, 868, 1168}));

    // An answer ends the wait: asked again a minute later, and 4 s after the next late one.
    calendar.answers = true;
    // 1468 is 1168 + 300, the first moment at which the calendar may be asked again.
    QCOMPARE(meetingsAround(watch, now.addSecs(1468)).size(), 2);
    calendar.answers = false;
    QCOMPARE(meetingsAround(watch, now.addSecs(1528)).size(), 2);
    QCOMPARE(meetingsAround(watch, now.addSecs(1531)).size(), 2);
    // Taken after the question at 1531, 3 s into the new wait, so the one extra query has to come
    // from 1532.
    const qsizetype asked = calendar.queries.size();
    meetingsAround(watch, now.addSecs(1532));
    QCOMPARE(calendar.queries.size(), asked + 1);
}

void TestCalendarWatch::aQuestionOutIsFollowedNotRepeated()
{
    FakeCalendarEvents calendar;
    calendar.stored = {linkedEvent()};
    calendar.holdsAnswers = true;
    CalendarWatch watch(calendar);

    QFuture<QList<CalendarVideoMeeting>> first = watch.videoMeetings(now);
    // Two minutes later a new query would be due, but the first is still out, so this question
    // waits for the same answer.
    QFuture<QList<CalendarVideoMeeting>> second = watch.videoMeetings(now.addSecs(120));
    QVERIFY(!first.isFinished());
    QCOMPARE(calendar.queries.size(), 1);

    calendar.releaseAnswers();
    QTRY_VERIFY(first.isFinished() && second.isFinished());
    QCOMPARE(first.result().size(), 1);
    QCOMPARE(second.result(), first.result());
    // Kept from then on.
    QCOMPARE(meetingsAround(watch, now.addSecs(30)).size(), 1);
    QCOMPARE(calendar.queries.size(), 1);
}

void TestCalendarWatch::aWatchGoneWhileAskingLeavesTheLastAnswer_data()
{
    QTest::addColumn<bool>("calendarAnswered");
    QTest::newRow("the calendar has not answered") << false;
    // The links are being looked for on a worker thread.
    QTest::newRow("the calendar has answered") << true;
}

// As at quit: whoever follows the question gets the last answer, and the
// calendar's answer that comes later reaches nothing.
void TestCalendarWatch::aWatchGoneWhileAskingLeavesTheLastAnswer()
{
    QFETCH(bool, calendarAnswered);
    FakeCalendarEvents calendar;
    calendar.stored = {linkedEvent()};
    // Held by pointer so that the test can destroy it in the middle of a question.
    auto watch = std::make_unique<CalendarWatch>(calendar);
    QCOMPARE(meetingsAround(*watch, now).size(), 1);

    calendar.holdsAnswers = true;
    calendar.stored.append(linkedEvent(u"retro"_s));
    // Sixty seconds on, the kept answer has run out, so this question really goes to the calendar
    // and stays pending.
    QFuture<QList<CalendarVideoMeeting>> answer = watch->videoMeetings(now.addSecs(60));
    QVERIFY(!answer.isFinished());
    if (calendarAnswered)
        calendar.releaseAnswers();
    watch.reset();
    // No waiting here: the destructor itself has to finish the future, as no watch is left to do
    // so later.
    QVERIFY(answer.isFinished());
    QVERIFY(!answer.isCanceled());
    // One meeting, not two: the answer from before the second event was stored, even where the
    // calendar has just released the newer one.
    QCOMPARE(answer.result().size(), 1);
    calendar.releaseAnswers();
    // Runs the event loop for a moment, so that anything still addressed to the destroyed watch
    // would arrive while the test is running.
    QTest::qWait(50);
}

TAMSO_TEST_GUILESS_MAIN(TestCalendarWatch)

#include "TestCalendarWatch.moc"
