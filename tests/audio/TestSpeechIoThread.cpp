/*
 * Checks where objects made through the speech thread run and die, before and after that thread is
 * stopped. Probes report the thread that destroys them, queued lambdas report their own, and both
 * write to a log that the test's thread compares entry by entry. The order of the entries matters
 * as much as their text, since it shows whether a deletion waited for earlier calls. The log is
 * shared between threads, hence its mutex.
 */
#include "TestMain.h"
#include "audio/SpeechIoThread.h"

#include <QMutex>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

class TestSpeechIoThread : public QObject
{
    Q_OBJECT

private slots:
    void actorsWorkOnTheNamedThread();
    void droppedActorIsDeletedOnItsThreadAfterItsQueuedCalls();
    void stopDeletesWhatWasDroppedAndLaterDropsDeleteAtOnce();
};

namespace {

// Tells which thread it was destroyed on.
class Probe : public QObject
{
public:
    explicit Probe(std::function<void(QThread*)> destroyedOn)
        : m_destroyedOn(std::move(destroyedOn))
    {
    }
    // Reports the thread running the destructor, not the one the object belongs to. The two differ
    // when a probe is deleted directly from elsewhere.
    ~Probe() override { m_destroyedOn(QThread::currentThread()); }

private:
    std::function<void(QThread*)> m_destroyedOn;
};

// What the threads report, read by the test's thread.
struct Log
{
    QMutex mutex;
    QStringList entries;

    void add(const QString& entry)
    {
        const QMutexLocker lock(&mutex);
        entries << entry;
    }
    QStringList read()
    {
        const QMutexLocker lock(&mutex);
        return entries;
    }
};

QString threadName(QThread* thread)
{
    // The main thread is recognised by identity, so the application object must exist. Any other
    // thread is told apart by its object name.
    return thread == QCoreApplication::instance()->thread() ? QStringLiteral("main") : thread->objectName();
}

} // namespace

void TestSpeechIoThread::actorsWorkOnTheNamedThread()
{
    SpeechIoThread speechIo;
    Log log;
    // The callback is empty because this probe is dropped at the end of the scope, where its
    // deletion may run after the log is gone.
    auto actor = speechIo.make<Probe>([](QThread*) {});

    QCOMPARE(actor->thread(), speechIo.thread());
    QMetaObject::invokeMethod(
        actor.get(), [&log] { log.add(threadName(QThread::currentThread())); }, Qt::QueuedConnection);

    QTRY_COMPARE(log.read(), QStringList {QStringLiteral("speech-io")});
}

void TestSpeechIoThread::droppedActorIsDeletedOnItsThreadAfterItsQueuedCalls()
{
    SpeechIoThread speechIo;
    Log log;
    auto actor = speechIo.make<Probe>([&log](QThread* thread) { log.add(u"deleted on "_s + threadName(thread)); });
    QMetaObject::invokeMethod(
        actor.get(),
        [&log] {
            // Holds the call open while the test's thread drops the actor, so a deletion that did
            // not wait its turn would be logged first.
            QThread::msleep(20);
            log.add(QStringLiteral("call"));
        },
        Qt::QueuedConnection);

    actor.reset();

    QTRY_COMPARE(log.read(), (QStringList {QStringLiteral("call"), QStringLiteral("deleted on speech-io")}));
}

void TestSpeechIoThread::stopDeletesWhatWasDroppedAndLaterDropsDeleteAtOnce()
{
    SpeechIoThread speechIo;
    Log log;
    auto dropped = speechIo.make<Probe>([&log](QThread* thread) { log.add(u"dropped, on "_s + threadName(thread)); });
    auto kept = speechIo.make<Probe>([&log](QThread* thread) { log.add(u"kept, on "_s + threadName(thread)); });
    // Keeps the thread busy, so that the deletion is still queued when it is told to stop.
    QMetaObject::invokeMethod(
        dropped.get(), [] { QThread::msleep(20); }, Qt::QueuedConnection);

    dropped.reset();
    speechIo.stop();
    // A plain compare without retries: stop() has to return only after the queued deletion has
    // run.
    QCOMPARE(log.read(), QStringList {QStringLiteral("dropped, on speech-io")});
    QVERIFY(speechIo.thread()->isFinished());

    // The thread is finished and can no longer run a queued deletion, so the caller's thread
    // deletes the probe before reset() returns.
    kept.reset();
    QCOMPARE(log.read(), (QStringList {QStringLiteral("dropped, on speech-io"), QStringLiteral("kept, on main")}));
    // Stopping a second time must be harmless.
    speechIo.stop();
}

TAMSO_TEST_GUILESS_MAIN(TestSpeechIoThread)
#include "TestSpeechIoThread.moc"
