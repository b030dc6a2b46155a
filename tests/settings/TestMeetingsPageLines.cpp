/*
 * Checks what the Meetings page writes by feeding plain values to free functions and comparing the
 * returned text, flags, minutes or card. Each slot ending in `_data` fills a table, and Qt Test
 * then runs the slot of the same name once per row, which fetches the columns by name. Every time
 * in the tables is an offset from one fixed `now`, so the expected clock times hold on any day and
 * machine. A row therefore differs from its neighbours just in the input whose effect it shows.
 */
#include "TestMain.h"
#include "meetings/IcuDateFormatter.h"
#include "settings/MeetingsPageLines.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace MeetingsPageLines;

// `addColumn` refuses at compile time a type that is not declared as a metatype, so the optional
// and card types used as columns below are declared here, before the class that uses them.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<MeetingBudget>)
Q_DECLARE_METATYPE(MeetingsPageLines::RecordCard)

namespace {

// The expected texts are worked out from 15:00 UTC: 3600 s ahead is 16:00 and 540 s back is 14:51.
// Moving this value means rewriting those texts.
const QDateTime now(QDate(2024, 3, 5), QTime(15, 0), Qt::UTC);

// The title goes into the first two fields. Person and company default to nullopt, which is not
// the same input as the empty string some rows pass. A negative offset makes a meeting that has
// already begun.
CalendarMeeting booked(const QString& title, qint64 secondsFromNow, std::optional<QString> person = std::nullopt,
                       std::optional<QString> company = std::nullopt)
{
    return {title, title, std::move(person), std::move(company), now.addSecs(secondsFromNow)};
}

} // namespace

// What the Meetings page writes, from the state it is given.
class TestMeetingsPageLines : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin an order of precedence: an error first, then the first meeting that began less
    // than ten minutes ago or lies ahead, and without one a text that depends on whether a sync
    // has ever happened.
    void bookingLine_data()
    {
        QTest::addColumn<QList<CalendarMeeting>>("upcoming");
        QTest::addColumn<std::optional<QDateTime>>("lastSyncAt");
        QTest::addColumn<std::optional<QString>>("lastError");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError");

        const std::optional<QDateTime> synced = now.addSecs(-60);
        const std::optional<QDateTime> never;
        const std::optional<QString> fine;
        // Without the error this list would read "Next: B at 16:00", so the row proves that the
        // error wins. It is also the one row that expects the error flag.
        QTest::newRow("the sync's error, whatever is listed")
            << QList {booked(u"B"_s, 3600)} << synced << std::optional(u"Service unavailable"_s)
            << u"Service unavailable"_s << true;
        QTest::newRow("began 9 minutes ago: still next")
            << QList {booked(u"A"_s, -540), booked(u"B"_s, 3600)} << synced << fine << u"Next: A at 14:51"_s << false;
        // Exactly 600 s is already too old, while the 540 s of the row above is not. A change from
        // "less than" to "at most" ten minutes would fail here.
        QTest::newRow("began 10 minutes ago: the next one")
            << QList {booked(u"A"_s, -600), booked(u"B"_s, 3600)} << synced << fine << u"Next: B at 16:00"_s << false;
        QTest::newRow("person and company, in that order")
            << QList {booked(u"Intro"_s, 3600, u"Ana Lee"_s, u"Acme"_s)} << synced << fine
            << u"Next: Ana Lee \u00B7 Acme at 16:00"_s << false;
        QTest::newRow("company only") << QList {booked(u"Intro"_s, 3600, std::nullopt, u"Acme"_s)} << synced << fine
                                      << u"Next: Acme at 16:00"_s << false;
        // An empty person counts as absent, so no separator is left dangling before the company.
        QTest::newRow("empty person beside a company") << QList {booked(u"Intro"_s, 3600, u""_s, u"Acme"_s)} << synced
                                                       << fine << u"Next: Acme at 16:00"_s << false;
        QTest::newRow("both empty: the title")
            << QList {booked(u"Intro"_s, 3600, u""_s, u""_s)} << synced << fine << u"Next: Intro at 16:00"_s << false;
        // The doubled spaces are expected: one belongs to the sentence and one to the name " Ana "
        // on each side.
        QTest::newRow("names as typed, untrimmed") << QList {booked(u"Intro"_s, 3600, u" Ana "_s, std::nullopt)}
                                                   << synced << fine << u"Next:  Ana  at 16:00"_s << false;
        // The service decides how far ahead its list reaches.
        QTest::newRow("no upper bound") << QList {booked(u"Later"_s, 3 * 86400)} << synced << fine
                                        << u"Next: Later at 15:00"_s << false;
        QTest::newRow("nothing synced yet")
            << QList<CalendarMeeting>() << never << fine << u"Checking your booked meetings…"_s << false;
        // A list holding just a meeting from an hour ago reads the same as an empty one. What
        // tells this from "Checking" is the sync time, not the list.
        QTest::newRow("synced, only past ones") << QList {booked(u"A"_s, -3600)} << synced << fine
                                                << u"No meetings booked in the next 24 hours."_s << false;
        QTest::newRow("synced, nothing ahead")
            << QList<CalendarMeeting>() << synced << fine << u"No meetings booked in the next 24 hours."_s << false;
    }
    void bookingLine()
    {
        QFETCH(QList<CalendarMeeting>, upcoming);
        QFETCH(std::optional<QDateTime>, lastSyncAt);
        QFETCH(std::optional<QString>, lastError);
        QFETCH(QString, text);
        QFETCH(bool, isError);

        // The German short style writes 24-hour times such as 16:00, and the fixed zone matches
        // `now`, so the machine's own locale and zone have no effect. With no date style, a
        // meeting three days ahead also shows its time alone.
        const IcuDateFormatter times("de_DE", u"UTC"_s, IcuDateFormatter::Style::None, IcuDateFormatter::Style::Short);
        QCOMPARE(nextAppointmentLine(upcoming, lastSyncAt, lastError, now, times), (BookingLine {text, isError}));
    }

    // The budget holds seconds used, seconds allowed and an unlimited flag, while the texts speak
    // of minutes.
    void budgetLine_data()
    {
        QTest::addColumn<std::optional<MeetingBudget>>("budget");
        QTest::addColumn<std::optional<QString>>("lastError");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("usedUp");

        const std::optional<QString> fine;
        // Used time is rounded down: 1799 s is 29 minutes and 59 seconds and reads as 29. Rounding
        // to the nearest would claim 30.
        QTest::newRow("part used") << std::optional(MeetingBudget {1799, 3600, false}) << fine
                                   << u"29 of 60 free meeting minutes used this month."_s << false;
        // Reaching the limit exactly already counts as used up.
        QTest::newRow("used up") << std::optional(MeetingBudget {3600, 3600, false}) << fine
                                 << u"Your free 60 minutes of meeting time this month are used up. Meetings continue "
                                    u"on a paid plan."_s
                                 << true;
        // 9000 s is 150 minutes, yet the text names the allowance of 60 and not the overrun.
        QTest::newRow("over the cap") << std::optional(MeetingBudget {9000, 3600, false}) << fine
                                      << u"Your free 60 minutes of meeting time this month are used up. Meetings "
                                         u"continue on a paid plan."_s
                                      << true;
        QTest::newRow("under a minute counts none") << std::optional(MeetingBudget {59, 3600, false}) << fine
                                                    << u"0 of 60 free meeting minutes used this month."_s << false;
        // 6000000 s is 100000 minutes, written without a thousands separator.
        QTest::newRow("no grouping") << std::optional(MeetingBudget {60, 6000000, false}) << fine
                                     << u"1 of 100000 free meeting minutes used this month."_s << false;
        // The flag is looked at before the counts: 9000 of 60 s would otherwise be used up.
        QTest::newRow("unlimited, whatever its counts") << std::optional(MeetingBudget {9000, 60, true}) << fine
                                                        << u"Meetings are unlimited on your plan."_s << false;
        // A known budget outranks an error here, the reverse of the booking line, where the error
        // comes first.
        QTest::newRow("a later error keeps the budget")
            << std::optional(MeetingBudget {1799, 3600, false}) << std::optional(u"Busy"_s)
            << u"29 of 60 free meeting minutes used this month."_s << false;
        // The error text comes back unchanged, markup characters included, and an absent budget is
        // not reported as used up.
        QTest::newRow("none, with an error")
            << std::optional<MeetingBudget>() << std::optional(u"<i>503</i>"_s) << u"<i>503</i>"_s << false;
        QTest::newRow("none yet") << std::optional<MeetingBudget>() << fine
                                  << u"Checking your meeting time for this month…"_s << false;
    }
    void budgetLine()
    {
        QFETCH(std::optional<MeetingBudget>, budget);
        QFETCH(std::optional<QString>, lastError);
        QFETCH(QString, text);
        QFETCH(bool, usedUp);
        // Both functions are checked on the same budget, so the sentence and the flag cannot drift
        // apart at the limit.
        QCOMPARE(meetingBudgetLine(budget, lastError), text);
        QCOMPARE(isBudgetUsedUp(budget), usedUp);
    }

    // Minutes are rounded to the nearest and never fall below 1. 149 s is 2.48 minutes and gives
    // 2, 150 s is 2.5 and gives 3, while 20 s would round to 0 and is raised to 1. A negative
    // length also ends at 1.
    void minutes_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("20 s") << qint64(20'000) << qint64(1);
        QTest::newRow("90 s") << qint64(90'000) << qint64(2);
        QTest::newRow("149 s") << qint64(149'000) << qint64(2);
        QTest::newRow("150 s: the half rounds up") << qint64(150'000) << qint64(3);
        QTest::newRow("an hour") << qint64(3'600'000) << qint64(60);
        QTest::newRow("no time") << qint64(0) << qint64(1);
        QTest::newRow("ended before it started") << qint64(-600'000) << qint64(1);
    }
    void minutes()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(qint64, minutes);
        QCOMPARE(durationMinutes(now, now.addMSecs(milliseconds)), minutes);
    }

    void card_data()
    {
        QTest::addColumn<MeetingRecorder::Phase>("phase");
        QTest::addColumn<RecordCard>("card");

        // Five phases share two cards. A failed recording shows the same card as idle, and its
        // reason does not appear there.
        const RecordCard waiting {false, u"Record a meeting now"_s, u"Or wait - Tamso asks when a call starts."_s};
        // The first field is true from starting through to stopping, so the card does not flicker
        // between those phases.
        const RecordCard recording {true, u"Stop and review"_s, u"Recording Weekly sync"_s};
        QTest::newRow("idle") << MeetingRecorder::Phase(MeetingRecorder::Phase::Idle) << waiting;
        QTest::newRow("failed") << MeetingRecorder::Phase::failed(u"No microphone"_s) << waiting;
        QTest::newRow("starting") << MeetingRecorder::Phase(MeetingRecorder::Phase::Starting) << recording;
        QTest::newRow("recording") << MeetingRecorder::Phase(MeetingRecorder::Phase::Recording) << recording;
        QTest::newRow("stopping") << MeetingRecorder::Phase(MeetingRecorder::Phase::Stopping) << recording;
    }
    void card()
    {
        QFETCH(MeetingRecorder::Phase, phase);
        QFETCH(RecordCard, card);
        // The title is passed in each phase, but the waiting card leaves it out.
        QCOMPARE(recordCard(phase, u"Weekly sync"_s), card);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestMeetingsPageLines)
#include "TestMeetingsPageLines.moc"
