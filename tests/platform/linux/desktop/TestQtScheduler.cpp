/*
 * Checks that scheduled callbacks run from a Qt event loop, on the scheduling thread, and not
 * again once their task was cancelled or destroyed. Each test takes a task handle from QtScheduler
 * and records callback runs in captured locals, while the QTRY macros or qWait() run the event
 * loop that lets timers fire. Several tests wait a little longer after the expected run to catch a
 * stray one. Handles are declared after the scheduler, so they are destroyed before it.
 */
#include "TestMain.h"
#include "platform/linux/desktop/QtScheduler.h"

#include <QStringList>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Real timers: waits are generous and nothing depends on exact timing.
class TestQtScheduler : public QObject
{
    Q_OBJECT

private slots:
    void singleShotFiresOnceFromTheEventLoop();
    void repeatingFiresUntilCancelled();
    void endedBeforeFiringNeverFires_data();
    void endedBeforeFiringNeverFires();
    void callbackEndsItsOwnTask_data();
    void callbackEndsItsOwnTask();
    void callbackEndsAnotherDueTask();
    void firesOnTheSchedulingThread();
};

namespace {

// Milliseconds, as an upper bound: the QTRY macros return as soon as their condition holds, so the
// full 5000 is spent only on a failure.
constexpr int timeout = 5000;
// Long enough for a stray timer of a few milliseconds to have fired.
constexpr int settle = 50;

enum class Ending { Cancel, Destroy };

} // namespace

// Test data columns go through Qt's metatype system. The macro specialises a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

void TestQtScheduler::singleShotFiresOnceFromTheEventLoop()
{
    QtScheduler scheduler;
    int fired = 0;

    auto task = scheduler.singleShot(5ms, [&] { ++fired; });
    QVERIFY(task->isActive());
    // No event loop has run yet: a count of 1 here would mean the callback ran inside
    // singleShot().
    QCOMPARE(fired, 0);

    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, timeout);
    QVERIFY(!task->isActive());
    QTest::qWait(settle);
    QCOMPARE(fired, 1);
}

void TestQtScheduler::repeatingFiresUntilCancelled()
{
    QtScheduler scheduler;
    int fired = 0;

    auto task = scheduler.repeating(2ms, [&] { ++fired; });
    // At least three, not exactly: more ticks may come between two checks of the condition.
    QTRY_VERIFY_WITH_TIMEOUT(fired >= 3, timeout);
    QVERIFY(task->isActive());

    task->cancel();
    QVERIFY(!task->isActive());
    // Read after cancel() with no event loop run in between, so no tick can slip in unseen.
    const int firedBeforeCancel = fired;
    QTest::qWait(settle);
    QCOMPARE(fired, firedBeforeCancel);
}

void TestQtScheduler::endedBeforeFiringNeverFires_data()
{
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<Ending>("ending");

    QTest::newRow("single shot cancelled") << false << Ending::Cancel;
    QTest::newRow("single shot destroyed") << false << Ending::Destroy;
    QTest::newRow("repeating cancelled") << true << Ending::Cancel;
    QTest::newRow("repeating destroyed") << true << Ending::Destroy;
}

void TestQtScheduler::endedBeforeFiringNeverFires()
{
    QFETCH(bool, repeating);
    QFETCH(Ending, ending);
    QtScheduler scheduler;
    int fired = 0;
    bool later = false;

    auto task = repeating ? scheduler.repeating(1ms, [&] { ++fired; }) : scheduler.singleShot(1ms, [&] { ++fired; });
    // Due 19 ms after the task under test: once it has fired, the event loop has run past the
    // moment an ended task would have fired.
    auto marker = scheduler.singleShot(20ms, [&] { later = true; });
    if (ending == Ending::Cancel)
        task->cancel();
    else
        task.reset();

    QTRY_VERIFY_WITH_TIMEOUT(later, timeout);
    QCOMPARE(fired, 0);
}

void TestQtScheduler::callbackEndsItsOwnTask_data()
{
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<Ending>("ending");

    QTest::newRow("single shot destroys itself") << false << Ending::Destroy;
    QTest::newRow("repeating destroys itself") << true << Ending::Destroy;
    QTest::newRow("repeating cancels itself") << true << Ending::Cancel;
}

void TestQtScheduler::callbackEndsItsOwnTask()
{
    QFETCH(bool, repeating);
    QFETCH(Ending, ending);
    QtScheduler scheduler;
    std::unique_ptr<ScheduledTask> task;
    QStringList seen;
    // Used after the task is gone: the callback and its captures must outlive it.
    const QString word = u"captured"_s;

    auto callback = [&, word] {
        if (ending == Ending::Cancel) {
            task->cancel();
            QVERIFY(!task->isActive());
        } else {
            task.reset();
        }
        seen << word;
    };
    task = repeating ? scheduler.repeating(1ms, callback) : scheduler.singleShot(1ms, callback);

    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, timeout);
    QTest::qWait(settle);
    QCOMPARE(seen, QStringList {word});
}

void TestQtScheduler::callbackEndsAnotherDueTask()
{
    QtScheduler scheduler;
    std::unique_ptr<ScheduledTask> first;
    std::unique_ptr<ScheduledTask> second;
    int fired = 0;

    // Both are due at once; whichever runs first ends the other.
    first = scheduler.singleShot(0ms, [&] {
        ++fired;
        second.reset();
    });
    second = scheduler.singleShot(0ms, [&] {
        ++fired;
        first.reset();
    });

    // Had the ended task still fired, the count would reach 2 during the settling wait.
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, timeout);
    QTest::qWait(settle);
    QCOMPARE(fired, 1);
}

void TestQtScheduler::firesOnTheSchedulingThread()
{
    QThread worker;
    worker.start();
    QObject context;
    // With its context living on the worker, invokeMethod() queues the lambda there instead of
    // running it on the main thread.
    context.moveToThread(&worker);
    QtScheduler scheduler;
    std::unique_ptr<ScheduledTask> task;
    QThread* firedOn = nullptr;
    std::atomic<bool> fired = false;

    // The task is made, fires and is destroyed on the worker thread.
    QMetaObject::invokeMethod(&context, [&] {
        task = scheduler.singleShot(1ms, [&] {
            firedOn = QThread::currentThread();
            task.reset();
            // Set last: the main thread waits for this flag, and by then firedOn is written and
            // the task destroyed.
            fired = true;
        });
    });

    QTRY_VERIFY_WITH_TIMEOUT(fired.load(), timeout);
    worker.quit();
    QVERIFY(worker.wait(timeout));
    QCOMPARE(firedOn, &worker);
}

TAMSO_TEST_GUILESS_MAIN(TestQtScheduler)
#include "TestQtScheduler.moc"
