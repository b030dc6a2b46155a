#pragma once

#include "platform/Scheduler.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Merges the microphone and the system audio into the one stream a realtime
// speech connection takes: 16 kHz mono signed 16-bit little-endian PCM, in
// chunks of `chunkSize` samples (20 ms). While both sources have audio they
// are paired sample for sample, each at 3/4; a source that has held a full
// chunk alone for 70 ms goes through alone, unscaled; finish() sends the rest
// as one last chunk. For every chunk the mixer also reports which source
// dominated it (activity()).
//
// An actor: it lives on the speech-io thread and all of its state is touched
// there only. append() and finish() may be called from any thread; they post
// the work to the mixer's thread.
//
// One mixer serves one dictation or recording.
class RealtimeAudioMixer final : public QObject
{
    Q_OBJECT

public:
    enum class Source {
        microphone,
        system,
    };
    Q_ENUM(Source)

    // Samples per chunk: 20 ms at 16 kHz, 640 bytes.
    static constexpr int chunkSize = 320;
    // How long one source with a full chunk waits for the other before it goes through alone.
    static constexpr std::chrono::milliseconds unpairedWait {70};

    // Takes one chunk and completes when it has taken it; it may suspend (the
    // meeting recorder waits for its audio pipe). Called on the mixer's
    // thread, one chunk at a time, in the order the chunks were made; it must
    // not throw. The mixer keeps the callable alive until its last call has
    // completed, so a coroutine lambda may use its captures across awaits.
    using Output = std::function<QCoro::Task<>(QByteArray chunk)>;

    // `scheduler` times the unpaired wait; it is called on the mixer's thread
    // and outlives the mixer.
    explicit RealtimeAudioMixer(Scheduler& scheduler, Output output, QObject* parent = nullptr);
    ~RealtimeAudioMixer() override;

    // Adds one capture delivery of `source`: signed 16-bit little-endian PCM
    // at 16 kHz; an odd last byte is ignored. Thread-safe; returns at once.
    //
    // A source's deliveries must reach the mixer in the order they were
    // captured, or its samples come out shuffled. Each capture therefore calls
    // this from its one capture thread, which posts one queued invocation per
    // delivery: Qt delivers one thread's posts to one receiver in order. Never
    // route a delivery through a thread pool or a task that might overtake
    // another. The caller keeps the mixer alive while it appends (stop the
    // capture first).
    void append(QByteArray data, Source source);

    // Sends everything still queued, the unpaired rest as one last chunk, and
    // resolves when the output has taken every chunk made so far. Call it
    // after both captures have stopped. Thread-safe. Appends that arrive
    // later are handled as usual. A mixer dropped before the future resolves
    // drops the chunks not yet taken and cancels the future.
    QFuture<void> finish();

Q_SIGNALS:
    // For each chunk, before it is handed to the output: its index (0, 1, 2,
    // … in the order of the chunks, without gaps, the last chunk included;
    // each but the last stands for 20 ms) and the source that dominated it,
    // if any. Emitted on the mixer's thread: a receiver there must not block,
    // one on another thread gets it queued.
    void activity(qint64 index, std::optional<RealtimeAudioMixer::Source> dominant);

private:
    // Samples of one source not yet mixed, oldest first.
    class SampleQueue
    {
    public:
        qsizetype size() const { return qsizetype(m_samples.size() - m_head); }
        void appendPcm(QByteArrayView pcm);
        // The oldest samples, up to `count`.
        std::span<const qint16> front(qsizetype count) const;
        void removeFront(qsizetype count);
        void clear();

    private:
        std::vector<qint16> m_samples;
        std::size_t m_head = 0;
    };

    void appendOnActor(const QByteArray& data, Source source);
    void finishOnActor(std::shared_ptr<QPromise<void>> done);

    void drainMixedChunks();
    void scheduleUnpairedFlushIfNeeded();
    void flushUnpairedChunks();
    void flushLone(Source source);
    void flushRemaining();
    void enqueue(std::span<const qint16> samples, std::optional<Source> dominant);
    QCoro::Task<> deliverOutbound();

    Scheduler& m_scheduler;
    // Shared with the sender, which keeps it alive while it awaits it.
    std::shared_ptr<const Output> m_output;
    SampleQueue m_microphoneSamples;
    SampleQueue m_systemSamples;
    std::unique_ptr<ScheduledTask> m_flushTask;
    qint64 m_emittedChunks = 0;
    std::deque<QByteArray> m_outbound;
    bool m_sending = false;
    // finish() calls waiting for the sender to run dry.
    std::vector<std::shared_ptr<QPromise<void>>> m_drainWaiters;
};

Q_DECLARE_METATYPE(std::optional<RealtimeAudioMixer::Source>)
