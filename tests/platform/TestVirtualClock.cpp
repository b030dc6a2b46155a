/*
 * Checks a clock that moves only when told to, so that timer code can be tested without waiting.
 * Tests schedule callbacks, which gives them handles, and then call advance, which runs what falls
 * due in order, with the clock standing at each callback's due time. The handles own their tasks:
 * cancelling or destroying one stops the task, also from inside a callback. Wall time and
 * monotonic time advance together, but wall time can be set alone.
 */
#include "TestMain.h"
#include "platform/fake/VirtualClock.h"

#include <QStringList>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestVirtualClock : public QObject
{
    Q_OBJECT

private slots:
    void firesInDueOrderWithTiesInSchedulingOrder();
    void callbacksSeeTheirDueTime();
    void firesOnlyWhatIsDue();
    void cancelAndDestroyingTheHandle();
    void repeatsUntilCancelled();
    void zeroIntervalRepeatsEveryMillisecond();
    void callbackSchedulesWithinTheSameAdvance();
    void callbackCancelsAnotherDueAtTheSameTime();
    void callbackDestroysItsOwnHandle();
    void wallTimeMovesAlone();
    void handleOutlivesClock();
};

namespace {

// A fixed UTC time keeps the expected wall times free of the machine's date and time zone.
const QDateTime start(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);

qint64 elapsedMs(const VirtualClock& clock)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count();
}

// "name@elapsed ms", as seen by the callback.
auto recorder(VirtualClock& clock, QStringList& log, const QString& name)
{
    // The clock and log are captured by reference and must outlive the task; the name is copied
    // because callers pass temporaries. The time is taken when the callback runs, not when it is
    // scheduled.
    return [&clock, &log, name] {
        log << u"%1@%2"_s.arg(name).arg(elapsedMs(clock));
    };
}

} // namespace

void TestVirtualClock::firesInDueOrderWithTiesInSchedulingOrder()
{
    VirtualClock clock;
    QStringList log;
    // Scheduled first but due last, so firing in scheduling order would fail. The handles are kept
    // in variables throughout, since dropping one cancels its task.
    auto c = clock.singleShot(30ms, recorder(clock, log, u"c"_s));
    auto a = clock.singleShot(10ms, recorder(clock, log, u"a"_s));
    auto b1 = clock.singleShot(20ms, recorder(clock, log, u"b1"_s));
    auto b2 = clock.singleShot(20ms, recorder(clock, log, u"b2"_s));
    clock.advance(5ms);
    // Due at 20 as well, but scheduled later than b1 and b2.
    auto b3 = clock.singleShot(15ms, recorder(clock, log, u"b3"_s));

    // Ends at 5 + 100 = 105 ms, past the last task: the clock runs on to the full step and does
    // not stop at 30.
    clock.advance(100ms);

    QCOMPARE(log, (QStringList {u"a@10"_s, u"b1@20"_s, u"b2@20"_s, u"b3@20"_s, u"c@30"_s}));
    QCOMPARE(elapsedMs(clock), 105);
    QCOMPARE(clock.pendingCount(), 0);
}

void TestVirtualClock::callbacksSeeTheirDueTime()
{
    VirtualClock clock(start);
    QDateTime wallSeen;
    std::chrono::nanoseconds monotonicSeen {};
    // Due in the middle of the one-minute step. The callback must see 1.5 s on both clocks, not
    // the start or the end of the step.
    auto task = clock.singleShot(1500ms, [&] {
        wallSeen = clock.now();
        monotonicSeen = clock.monotonic();
    });

    clock.advance(1min);

    QCOMPARE(wallSeen, start.addMSecs(1500));
    QVERIFY(monotonicSeen == 1500ms);
    QCOMPARE(clock.now(), start.addSecs(60));
    QCOMPARE(elapsedMs(clock), 60'000);
}

void TestVirtualClock::firesOnlyWhatIsDue()
{
    VirtualClock clock;
    int fired = 0;
    auto task = clock.singleShot(10ms, [&] { ++fired; });
    // Adds 100 where the other task adds 1, so the one counter tells which of them has fired.
    auto immediate = clock.singleShot(0ms, [&] { fired += 100; });

    // A step of zero still runs what is due now.
    clock.advance(0ms);
    QCOMPARE(fired, 100);
    // One millisecond short of the due time; the next step of 1 ms reaches it exactly, and that is
    // enough to fire.
    clock.advance(9ms);
    QCOMPARE(fired, 100);
    QVERIFY(task->isActive());
    clock.advance(1ms);
    QCOMPARE(fired, 101);
    QVERIFY(!task->isActive());
    clock.advance(1h);
    QCOMPARE(fired, 101);
}

void TestVirtualClock::cancelAndDestroyingTheHandle()
{
    VirtualClock clock;
    int fired = 0;
    auto cancelled = clock.singleShot(10ms, [&] { ++fired; });
    auto destroyed = clock.singleShot(10ms, [&] { ++fired; });
    auto repeating = clock.repeating(10ms, [&] { ++fired; });
    QCOMPARE(clock.pendingCount(), 3);

    // Cancelling keeps the handle, resetting destroys it. Either way the task leaves the pending
    // count at once, without waiting for time to move.
    cancelled->cancel();
    destroyed.reset();
    repeating->cancel();
    QCOMPARE(clock.pendingCount(), 0);
    QVERIFY(!cancelled->isActive());
    QVERIFY(!repeating->isActive());

    clock.advance(1s);
    QCOMPARE(fired, 0);
    // Cancelling twice, or after firing, is harmless.
    cancelled->cancel();
}

void TestVirtualClock::repeatsUntilCancelled()
{
    VirtualClock clock;
    QStringList log;
    auto task = clock.repeating(10ms, recorder(clock, log, u"r"_s));

    clock.advance(35ms);
    QCOMPARE(log, (QStringList {u"r@10"_s, u"r@20"_s, u"r@30"_s}));
    QVERIFY(task->isActive());
    // The next run was due at 40, counted from the last due time of 30 and not from where the
    // previous step ended, which would give 45.
    clock.advance(5ms);
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.last(), u"r@40"_s);

    task->cancel();
    clock.advance(100ms);
    QCOMPARE(log.size(), 4);
    QVERIFY(!task->isActive());
}

void TestVirtualClock::zeroIntervalRepeatsEveryMillisecond()
{
    VirtualClock clock;
    int fired = 0;
    // Taken literally, a zero interval would be due again at the same instant and advance could
    // not finish. It counts as 1 ms, so 5 ms give 5 runs.
    auto task = clock.repeating(0ms, [&] { ++fired; });

    clock.advance(5ms);

    QCOMPARE(fired, 5);
}

void TestVirtualClock::callbackSchedulesWithinTheSameAdvance()
{
    VirtualClock clock;
    QStringList log;
    // Held outside the callback; handles local to it would be destroyed on return and cancel the
    // new tasks.
    std::unique_ptr<ScheduledTask> soon;
    std::unique_ptr<ScheduledTask> now;
    std::unique_ptr<ScheduledTask> later;
    auto first = clock.singleShot(10ms, [&] {
        log << u"first@10"_s;
        soon = clock.singleShot(5ms, recorder(clock, log, u"soon"_s));
        now = clock.singleShot(0ms, recorder(clock, log, u"now"_s));
        later = clock.singleShot(15ms, recorder(clock, log, u"later"_s));
    });

    // The new tasks are due at 15, 10 and 25 ms. The step runs to 20, so the first two must still
    // fire in it, in due order, and the third must wait.
    clock.advance(20ms);
    QCOMPARE(log, (QStringList {u"first@10"_s, u"now@10"_s, u"soon@15"_s}));
    QCOMPARE(elapsedMs(clock), 20);
    QVERIFY(later->isActive());

    clock.advance(5ms);
    QCOMPARE(log.last(), u"later@25"_s);
}

void TestVirtualClock::callbackCancelsAnotherDueAtTheSameTime()
{
    VirtualClock clock;
    int fired = 0;
    std::unique_ptr<ScheduledTask> victim;
    std::unique_ptr<ScheduledTask> repeatingVictim;
    // Scheduled before its victims, so it runs first among the tasks due at 10 ms. The others must
    // be looked up again after it returns; a list of due tasks made beforehand would still fire
    // them.
    auto killer = clock.singleShot(10ms, [&] {
        victim.reset();
        repeatingVictim->cancel();
    });
    // Assigned only now, after the callback that uses it was scheduled. That works because the
    // capture is by reference and nothing runs before advance.
    victim = clock.singleShot(10ms, [&] { ++fired; });
    repeatingVictim = clock.repeating(10ms, [&] { ++fired; });

    clock.advance(1s);

    QCOMPARE(fired, 0);
    QCOMPARE(clock.pendingCount(), 0);
}

void TestVirtualClock::callbackDestroysItsOwnHandle()
{
    VirtualClock clock;
    int fired = 0;
    std::unique_ptr<ScheduledTask> single;
    std::unique_ptr<ScheduledTask> repeating;
    // The captured string lives in the callback: it must survive its own handle.
    const QString word = u"still here"_s;
    QStringList seen;
    single = clock.singleShot(10ms, [&, word] {
        // Destroys the handle while its callback is running. The next line reads the captured
        // copy, so the callback object must stay alive until it returns.
        single.reset();
        seen << word;
    });
    repeating = clock.repeating(10ms, [&, word] {
        // Stops the repetition from within its second run, at 20 ms. That run still finishes, so
        // the log gets one entry from the single task and two from this one.
        if (++fired == 2)
            repeating.reset();
        seen << word;
    });

    clock.advance(1s);

    QCOMPARE(fired, 2);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.first(), word);
    QCOMPARE(clock.pendingCount(), 0);
}

void TestVirtualClock::wallTimeMovesAlone()
{
    VirtualClock clock(start);
    clock.advance(10s);
    const QDateTime changed(QDate(2030, 6, 1), QTime(12, 0), Qt::UTC);

    // A jump of the wall clock, as when the user changes the date, must leave monotonic time at 10
    // s. Later steps then move both from where they stand.
    clock.setWallTime(changed);
    QCOMPARE(clock.now(), changed);
    QCOMPARE(elapsedMs(clock), 10'000);

    clock.advance(1s);
    QCOMPARE(clock.now(), changed.addSecs(1));
    QCOMPARE(elapsedMs(clock), 11'000);
}

void TestVirtualClock::handleOutlivesClock()
{
    // Declared outside the inner block so that the clock is destroyed first. The handles must then
    // report inactive, and cancelling or destroying them must not reach into the dead clock.
    std::unique_ptr<ScheduledTask> single;
    std::unique_ptr<ScheduledTask> repeating;
    {
        VirtualClock clock;
        single = clock.singleShot(10ms, [] {});
        repeating = clock.repeating(10ms, [] {});
    }
    QVERIFY(!single->isActive());
    repeating->cancel();
    single.reset();
    repeating.reset();
}

TAMSO_TEST_GUILESS_MAIN(TestVirtualClock)
#include "TestVirtualClock.moc"
