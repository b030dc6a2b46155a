#pragma once

#include "meetings/capture/ReconnectSchedule.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class DictationSpeechClient;
class ScreenRecorder;

// Between a meeting's mixer and its speech session: every mixed chunk goes to
// the screen movie's audio track first, then to the speech client; while no
// client is attached the newest `holdLimit` chunks are held for the next one.
// It counts the chunks of the recording, so a new session knows where in the
// meeting its audio begins.
//
// An actor on the "speech-io" thread. push() is called there, by the mixer's
// output; the other calls may come from any thread and are queued there, in
// the order they were made.
class MeetingAudioPipe final : public QObject
{
    Q_OBJECT

public:
    // 40 s of audio (1.28 MB): more than the longest wait between two
    // attempts to reopen a lost session, so a service that comes back hears
    // everything said since the attempt before.
    static constexpr qsizetype holdLimit = 2000;
    static constexpr std::chrono::milliseconds chunkDuration {20};
    static_assert(holdLimit * chunkDuration >= ReconnectSchedule::slowInterval + std::chrono::seconds(10));

    // Where a session's audio begins: the index of the first chunk its client
    // gets, counted from the recording's first chunk. Written on the pipe's
    // thread before that chunk is sent, read by the session's own callbacks.
    using FirstChunk = std::shared_ptr<std::atomic<qint64>>;
    // When the recording's first chunk was recorded, on the monotonic clock
    // (the mixer's), if known. Called on the pipe's thread.
    using StreamOrigin = std::function<std::optional<std::chrono::nanoseconds>()>;

    explicit MeetingAudioPipe(QObject* parent = nullptr);
    ~MeetingAudioPipe() override;

    // One mixed chunk, on the pipe's thread. Never blocks: the movie and the
    // client both queue it.
    void push(const QByteArray& chunk);

    // Sends the held chunks to `client`, oldest first and ahead of any later
    // push, and stores it; resolves with the index of the first chunk it gets,
    // also written to `firstChunk` when given. Null detaches: later chunks are
    // held, and the held ones stay.
    QFuture<qint64> attach(std::shared_ptr<DictationSpeechClient> client, FirstChunk firstChunk = {});
    // The session attached with `firstChunk` is lost: its client gets no more
    // chunks, they are held for the next one. Called on the pipe's thread it
    // acts before the next push; from another thread it is queued.
    void detachLost(const FirstChunk& firstChunk);
    // The movie that takes every chunk from now on, each placed at its time
    // in the recording by `streamOrigin` when that tells it; null for none.
    QFuture<void> setRecorder(std::shared_ptr<ScreenRecorder> recorder, StreamOrigin streamOrigin = {});
    // Client and movie let go, held chunks dropped, the count back at 0.
    QFuture<void> reset();

private:
    std::shared_ptr<DictationSpeechClient> m_client;
    // The attached session's mark, to tell it from a later one.
    FirstChunk m_session;
    std::shared_ptr<ScreenRecorder> m_recorder;
    StreamOrigin m_streamOrigin;
    // Read once, at the movie's first chunk: its sound keeps one clock.
    std::optional<std::chrono::nanoseconds> m_movieOrigin;
    std::deque<QByteArray> m_held;
    // Chunks pushed since the last reset.
    qint64 m_pushed = 0;
};
