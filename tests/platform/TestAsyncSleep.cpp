#include "StartedTask.h"
#include "TestMain.h"
#include "platform/AsyncSleep.h"
#include "platform/fake/VirtualClock.h"

#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> sleepFor(Scheduler& scheduler, Scheduler::Duration delay, SleepWaker* waker)
{
    co_await asyncSleep(scheduler, delay, waker);
}

} // namespace

class TestAsyncSleep : public QObject
{
    Q_OBJECT

private slots:
    void wakes_data()
    {
        QTest::addColumn<bool>("woken");
        QTest::addColumn<int>("advanceMs");
        QTest::addColumn<bool>("finished");

        QTest::newRow("sleeps its time") << false << 8000 << true;
        QTest::newRow("not a moment less") << false << 7999 << false;
        QTest::newRow("a waker ends it early") << true << 0 << true;
    }

    void wakes()
    {
        QFETCH(bool, woken);
        QFETCH(int, advanceMs);
        QFETCH(bool, finished);
        VirtualClock clock;
        SleepWaker waker;
        auto slept = startTask(sleepFor(clock, 8s, &waker));
        if (woken)
            waker.wake();
        // Never from inside wake() itself: from the scheduler's next turn.
        QVERIFY(!slept->finished);
        clock.advance(std::chrono::milliseconds(advanceMs));
        QCOMPARE(slept->finished, finished);
        // Once it ended, the waker has nothing left to wake.
        clock.advance(1s);
        waker.wake();
        QCOMPARE(clock.pendingCount(), 0);
    }

    // The owner of a waker wakes its sleeps as it goes, and they end later,
    // when the waker is gone: nothing of a sleep may look at it any more.
    void wakerMayGoOnceItWoke()
    {
        VirtualClock clock;
        auto waker = std::make_unique<SleepWaker>();
        auto slept = startTask(sleepFor(clock, 8s, waker.get()));
        waker->wake();
        waker.reset();
        clock.advance(0ms);
        QVERIFY(slept->finished);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestAsyncSleep)
#include "TestAsyncSleep.moc"
