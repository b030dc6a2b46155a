/*
 * Drives a counting number widget by hand on a virtual clock and checks value, text and pending
 * timers at exact ticks, 33 ms apart. Each test builds the stat through makeStat, shows it to
 * start the count, advances the clock and compares with the cubic ease-out. A pending count of
 * zero at the end proves that a finished count leaves no timer running.
 */
#include "TestMain.h"
#include "design/CountingStat.h"
#include "platform/fake/VirtualClock.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace std::chrono_literals;

namespace {

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// The cubic ease-out 99 ms (three ticks) into 0.3 s: 1 − 0.67³.
constexpr double easedAtThirdTick = 1 - 0.67 * 0.67 * 0.67;

// The tolerance is absolute and only absorbs rounding in the easing arithmetic. A NaN on either
// side makes the comparison false, so it fails the check.
bool isCloseTo(double actual, double expected)
{
    return std::abs(actual - expected) < 1e-9;
}

// The one clock serves as both of the last two arguments, so a single advance moves the time and
// fires the ticks due. Tests declare the clock before the stat, so it is destroyed after it.
std::unique_ptr<CountingStat> makeStat(VirtualClock& clock, double from, double to, double duration = 0.3)
{
    return std::make_unique<CountingStat>(from, to, duration, twoDecimals, clock, clock);
}

} // namespace

class TestCountingStat : public QObject
{
    Q_OBJECT

private slots:
    void showsTheStartUntilTheFirstTick()
    {
        VirtualClock clock;
        auto stat = makeStat(clock, 100, 1.25);
        QCOMPARE(stat->text(), u"100.00");
        // Nothing is scheduled before the first showing: construction alone does not start the
        // count.
        QCOMPARE(clock.pendingCount(), 0);
        stat->show();
        QCOMPARE(stat->text(), u"100.00");
        // One millisecond short of the first tick, so the start value must still stand.
        clock.advance(32ms);
        QCOMPARE(stat->value(), 100.0);
    }

    void countsToItsValue_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("up") << 0.0 << 1234.0;
        QTest::newRow("down") << 100.0 << 1.25;
        QTest::newRow("down to a round figure") << 999.0 << 200.0;
    }

    void countsToItsValue()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        VirtualClock clock;
        auto stat = makeStat(clock, from, to);
        stat->show();
        clock.advance(99ms);
        QVERIFY(isCloseTo(stat->value(), from + easedAtThirdTick * (to - from)));
        clock.advance(198ms); // the ninth tick, t = 0.99
        QVERIFY(stat->isCounting());
        // The value is compared, not the text: at t = 0.99 only 0.01³ of the way is left, so 0 to
        // 1234 stands near 1233.9988, which two decimals already print as 1234.00.
        QVERIFY(stat->value() != to);
        clock.advance(33ms);
        QCOMPARE(stat->value(), to);
        QCOMPARE(stat->text(), twoDecimals(to));
        QVERIFY(!stat->isCounting());
        QCOMPARE(clock.pendingCount(), 0);
    }

    void unusableDurationsEndAtTheFirstTick_data()
    {
        QTest::addColumn<double>("duration");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -1.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    }

    void unusableDurationsEndAtTheFirstTick()
    {
        QFETCH(double, duration);
        VirtualClock clock;
        auto stat = makeStat(clock, 0, 42, duration);
        stat->show();
        // Even with no usable duration the start shows first; the jump to the end waits for the
        // tick at 33 ms.
        QCOMPARE(stat->value(), 0.0);
        clock.advance(33ms);
        QCOMPARE(stat->value(), 42.0);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void aWallClockSteppedBackChangesNothing()
    {
        VirtualClock clock;
        auto stat = makeStat(clock, 0, 100);
        stat->show();
        clock.advance(33ms);
        // An hour back on the wall clock: elapsed time taken from it would turn negative and upset
        // the count. The ticks at 99 and 330 ms must land as if nothing had happened.
        clock.setWallTime(clock.now().addSecs(-3600));
        clock.advance(66ms);
        QVERIFY(isCloseTo(stat->value(), easedAtThirdTick * 100));
        clock.advance(231ms);
        QCOMPARE(stat->value(), 100.0);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void aNewTargetCountsOnFromTheShownValue_data()
    {
        QTest::addColumn<int>("ticksBeforeRetarget");
        // Twelve ticks are 396 ms, past the end at 330 ms, so the new count starts from 100 and
        // reaches about 169.92 after three ticks. Three ticks stop at about 69.92, and three more
        // lead to about 160.88.
        QTest::newRow("after the count ended") << 12;
        QTest::newRow("while counting") << 3;
    }

    void aNewTargetCountsOnFromTheShownValue()
    {
        QFETCH(int, ticksBeforeRetarget);
        VirtualClock clock;
        auto stat = makeStat(clock, 0, 100);
        stat->show();
        clock.advance(33ms * ticksBeforeRetarget);
        const double shown = stat->value();

        stat->setTo(200);
        QCOMPARE(stat->value(), shown);
        clock.advance(99ms);
        QVERIFY(isCloseTo(stat->value(), shown + easedAtThirdTick * (200 - shown)));
        clock.advance(1s);
        QCOMPARE(stat->value(), 200.0);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void anEqualTargetChangesNothing()
    {
        VirtualClock clock;
        auto stat = makeStat(clock, 0, 100);
        stat->show();
        clock.advance(1s);
        // Setting the target it already has must not schedule a new count.
        stat->setTo(100);
        QCOMPARE(clock.pendingCount(), 0);
        QCOMPARE(stat->value(), 100.0);
    }

    void aTargetBeforeTheFirstShowingOnlyReplacesTheEnd()
    {
        VirtualClock clock;
        auto stat = makeStat(clock, 0, 100);
        // Before the first showing a new target neither moves the value nor starts a timer; the
        // later count runs from 0 to 50.
        stat->setTo(50);
        QCOMPARE(stat->value(), 0.0);
        QCOMPARE(clock.pendingCount(), 0);
        stat->show();
        clock.advance(99ms);
        QVERIFY(isCloseTo(stat->value(), easedAtThirdTick * 50));
        clock.advance(1s);
        QCOMPARE(stat->value(), 50.0);
    }

    void showingAgainDoesNotCountAgain()
    {
        VirtualClock clock;
        auto stat = makeStat(clock, 0, 100);
        stat->show();
        clock.advance(1s);
        stat->hide();
        stat->show();
        QCOMPARE(clock.pendingCount(), 0);
        QCOMPARE(stat->text(), u"100.00");
    }
};

TAMSO_TEST_MAIN(TestCountingStat)
#include "TestCountingStat.moc"
