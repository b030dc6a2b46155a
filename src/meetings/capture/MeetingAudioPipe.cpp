/*
 * Numbers each chunk as it arrives, hands it to the recorder, then sends it to the attached client
 * or keeps it in a bounded queue. attach(), setRecorder() and reset() are posted to the object's
 * own thread, so they run between two pushes and the members need no lock. One invariant ties the
 * parts together: m_pushed minus the number of held chunks is the index of the oldest held chunk,
 * or of the next push when none is held.
 */
#include "meetings/capture/MeetingAudioPipe.h"

#include "dictation/DictationSpeechClient.h"
#include "meetings/capture/ScreenRecorder.h"

#include <QPromise>
#include <QThread>

namespace {

// Runs `work` on `actor`'s thread, after the calls queued before it, and
// resolves with its result.
template<typename T, typename Work>
QFuture<T> onActor(QObject* actor, Work work)
{
    // Once this returns, only the queued call owns the promise. If the actor is destroyed first,
    // Qt drops the call, and the promise's destructor cancels and finishes the future, so a waiter
    // does not hang.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    // Queued even when the caller is on the actor's thread, which keeps the order of the calls.
    // Blocking on the future there would deadlock, since that thread's event loop has to run the
    // call.
    QMetaObject::invokeMethod(
        actor,
        [promise, work = std::move(work)]() mutable {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise->addResult(work());
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace

MeetingAudioPipe::MeetingAudioPipe(QObject* parent)
    : QObject(parent)
{
}

MeetingAudioPipe::~MeetingAudioPipe() = default;

void MeetingAudioPipe::push(const QByteArray& chunk)
{
    const qint64 index = m_pushed++;
    // The movie gets every chunk, also while no session takes them.
    if (m_recorder) {
        // Asked again with each chunk until the origin is known; chunks before that go to the
        // movie without a time.
        if (!m_movieOrigin && m_streamOrigin)
            m_movieOrigin = m_streamOrigin();
        // With an origin of 5 s, chunk 150 is placed at 5 s + 150 × 20 ms = 8 s.
        m_recorder->appendAudio(chunk,
                                m_movieOrigin ? std::optional(*m_movieOrigin + index * chunkDuration) : std::nullopt);
    }
    if (m_client) {
        m_client->sendAudio(chunk);
        return;
    }
    m_held.push_back(chunk);
    while (qsizetype(m_held.size()) > holdLimit)
        m_held.pop_front();
}

QFuture<qint64> MeetingAudioPipe::attach(std::shared_ptr<DictationSpeechClient> client, FirstChunk firstChunk)
{
    return onActor<qint64>(this, [this, client = std::move(client), firstChunk = std::move(firstChunk)]() mutable {
        // After 2500 pushes without a client, 2000 chunks are held and the session begins at 500.
        // With nothing held it begins at the next push.
        const qint64 first = m_pushed - qint64(m_held.size());
        m_client = std::move(client);
        m_session = m_client ? firstChunk : FirstChunk();
        if (!m_client)
            return first;
        if (firstChunk)
            firstChunk->store(first);
        // The client queues each send: the held chunks go out ahead of every later push.
        for (const QByteArray& chunk : std::exchange(m_held, {}))
            m_client->sendAudio(chunk);
        return first;
    });
}

void MeetingAudioPipe::detachLost(const FirstChunk& firstChunk)
{
    // An empty mark would equal the m_session of a client attached without one, and detach it.
    if (!firstChunk)
        return;
    // The marks are compared as pointers, so a late report about an earlier session leaves its
    // successor attached.
    const auto detach = [pipe = QPointer(this), firstChunk] {
        if (pipe && pipe->m_client && pipe->m_session == firstChunk) {
            pipe->m_client.reset();
            pipe->m_session.reset();
        }
    };
    if (QThread::currentThread() == thread())
        detach();
    else
        QMetaObject::invokeMethod(this, detach, Qt::QueuedConnection);
}

QFuture<void> MeetingAudioPipe::setRecorder(std::shared_ptr<ScreenRecorder> recorder, StreamOrigin streamOrigin)
{
    return onActor<void>(this,
                         [this, recorder = std::move(recorder), streamOrigin = std::move(streamOrigin)]() mutable {
                             // m_pushed runs on, since the index counts from the recording's first
                             // chunk and not the movie's; only the origin is read anew.
                             m_recorder = std::move(recorder);
                             m_streamOrigin = std::move(streamOrigin);
                             m_movieOrigin.reset();
                         });
}

QFuture<void> MeetingAudioPipe::reset()
{
    return onActor<void>(this, [this] {
        m_client.reset();
        m_session.reset();
        m_recorder.reset();
        m_streamOrigin = {};
        m_movieOrigin.reset();
        m_held.clear();
        m_pushed = 0;
    });
}
