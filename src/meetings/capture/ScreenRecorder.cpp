/*
 * Hands each call on a recorder over to a session that lives on a thread of its own. start() and
 * stop() queue their work there and await a future, while sound and the end of the picture are
 * only posted. All of it goes through the session's event queue, so a stop() comes after the sound
 * posted before it.
 */
#include "meetings/capture/ScreenRecorder.h"

#include "meetings/capture/ScreenRecorderError.h"
#include "meetings/capture/ScreenRecorderSession.h"

#include <QFuture>
#include <QPromise>
#include <QThread>
#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

// The recorder's thread and the session living on it. Shared with the tasks that
// await work on the thread, so a recorder dropped during stop() finishes first.
class ScreenRecorder::Worker
{
public:
    Worker(QString outputPath, std::unique_ptr<FrameSource> source, std::unique_ptr<MovieWriter> writer)
        : session(new ScreenRecorderSession(std::move(outputPath), std::move(source), std::move(writer)))
    {
        thread.setObjectName(u"screen-recorder"_s);
        session->moveToThread(&thread);
        thread.start();
    }

    ~Worker()
    {
        // On its own thread the blocking call below would deadlock, and so would the wait.
        Q_ASSERT(QThread::currentThread() != &thread);
        ScreenRecorderSession* const doomed = session;
        // Blocks until the session has given up its capture and file, so the thread is not told to
        // quit before that.
        QMetaObject::invokeMethod(
            doomed,
            [doomed] {
                doomed->abandon();
                doomed->deleteLater();
            },
            Qt::BlockingQueuedConnection);
        // The thread deletes the session on its way out, backends included.
        thread.quit();
        thread.wait();
    }

    // Runs `work` on the recorder's thread, after everything posted before it.
    template<typename Work>
    auto onThread(Work work) -> QFuture<decltype(work())>
    {
        using Result = decltype(work());
        // QPromise can only be moved; the shared pointer lets the queued lambda be copied and
        // keeps the promise alive until the work has run.
        auto promise = std::make_shared<QPromise<Result>>();
        promise->start();
        QFuture<Result> future = promise->future();
        QMetaObject::invokeMethod(
            session,
            [promise, work = std::move(work)] {
                promise->addResult(work());
                promise->finish();
            },
            Qt::QueuedConnection);
        return future;
    }

    QThread thread;
    ScreenRecorderSession* const session;
};

// The path is copied into m_outputPath before it is moved on to the worker, which relies on the
// members' declaration order.
ScreenRecorder::ScreenRecorder(QString outputPath, std::unique_ptr<FrameSource> source,
                               std::unique_ptr<MovieWriter> writer)
    : m_outputPath(outputPath)
    , m_worker(std::make_shared<Worker>(std::move(outputPath), std::move(source), std::move(writer)))
{
}

ScreenRecorder::~ScreenRecorder() = default;

QCoro::Task<> ScreenRecorder::start()
{
    // A reference of the coroutine's own: the worker outlives the recorder if that is dropped
    // during the await.
    const std::shared_ptr<Worker> worker = m_worker;
    ScreenRecorderSession* const session = worker->session;
    const std::optional<ScreenRecorderError::Kind> failure =
        co_await worker->onThread([session] { return session->start(); });
    // Thrown here rather than in the queued work, so it reaches whoever awaits start().
    if (failure) {
        throw ScreenRecorderError(*failure);
    }
}

void ScreenRecorder::appendAudio(QByteArray pcm, std::optional<std::chrono::nanoseconds> recordedAt)
{
    m_worker->session->postAudio(std::move(pcm), recordedAt);
}

void ScreenRecorder::endPicture(std::optional<std::chrono::nanoseconds> soundEndedAt)
{
    m_worker->session->postEndOfPicture(soundEndedAt);
}

QCoro::Task<std::optional<QString>> ScreenRecorder::stop()
{
    const std::shared_ptr<Worker> worker = m_worker;
    ScreenRecorderSession* const session = worker->session;
    co_return co_await worker->onThread([session] { return session->stop(); });
}
