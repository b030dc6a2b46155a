#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Merges the microphone and the system audio into the one stream a realtime
// speech connection takes: 16 kHz mono signed 16-bit little-endian PCM, in
// chunks of `chunkSize` samples (20 ms). While both sources have audio they
// are paired sample for sample, each at 3/4; a source that has held a full
// chunk alone for 70 ms goes through alone, unscaled; finish() sends the rest,
// up to the recording's length, as one last chunk. For every chunk the mixer
// also reports which source dominated it (activity()).
//
// The stream keeps the recording's clock: its time is the time since the
// mixer was made, so a chunk's index is its place in the meeting, never the
// sum of what the sources delivered out of step. A source's audio is placed
// where it was recorded: after its own samples, or, after a pause or a late
// start, where it ends now; a stretch that neither source delivered becomes
// silence at its place. The sources deliver in blocks of their own sizes and
// paces; samples that arrive for a stretch already sent go under the stream's
// next samples, in their order, and past `maximumLateness` they are left out
// and counted (droppedSamples()).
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
    // How long one source with a full chunk waits for the other before it
    // goes through alone: beyond the other's usual gap between deliveries
    // while that one delivers in blocks, but never longer than `maximumLateness`.
    static constexpr std::chrono::milliseconds unpairedWait {70};
    // How far behind the stream a source's samples may still be sent: enough
    // for sources that deliver half a second at a time.
    static constexpr std::chrono::milliseconds maximumLateness {1000};
    // A delivery whose audio would end further than this behind the wall
    // clock follows a pause or a late start of its source, not a slow
    // delivery: the source's audio is placed where it ends, now, and the
    // stretch before it is silence.
    static constexpr std::chrono::milliseconds pauseThreshold {200};
    // A delivery that ends further behind may also be the first of a backlog:
    // the sound server or this thread was held up, and the rest of the audio
    // recorded meanwhile follows at once. It is placed once the source has
    // caught up with the clock, or as after a pause when this has passed
    // without that; the stream waits for it meanwhile.
    static constexpr std::chrono::milliseconds backlogWait {50};
    // How far the stream may run ahead of the wall clock: a source may hand
    // over audio ahead of time (virtual sources render seconds in advance),
    // but the stream keeps the meeting's time.
    static constexpr std::chrono::milliseconds wallClockLead {20};
    // A stretch that neither source delivered becomes silence once the wall
    // clock is this far past it: later samples for it would be left out.
    static constexpr std::chrono::milliseconds silenceDelay = maximumLateness;
    // A wait that ends this much later than asked for means the mixer's own
    // thread stalled: the sources' audio of that time is still on its way, so
    // the silence waits one more turn for it.
    static constexpr std::chrono::milliseconds stallSlack {100};
    // The most a source may hold ahead of the stream: a source that hands
    // over audio faster than it is recorded never fills the memory.
    static constexpr std::chrono::milliseconds maximumHeld {10'000};

    // Takes one chunk and completes when it has taken it; it may suspend (the
    // meeting recorder waits for its audio pipe). Called on the mixer's
    // thread, one chunk at a time, in the order the chunks were made; it must
    // not throw. The mixer keeps the callable alive until its last call has
    // completed, so a coroutine lambda may use its captures across awaits.
    using Output = std::function<QCoro::Task<>(QByteArray chunk)>;

    // `scheduler` times the unpaired wait and `clock` tells the sources'
    // pauses; both are called on the mixer's thread and outlive the mixer.
    // The stream's time begins now, on `clock`'s monotonic time.
    RealtimeAudioMixer(const Clock& clock, Scheduler& scheduler, Output output, QObject* parent = nullptr);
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

    // Sends what is still queued, the unpaired rest as one last chunk that
    // ends the stream at the recording's length (what lies beyond it came
    // late and is counted as left out), and resolves when the output has
    // taken every chunk made so far. Call it
    // after both captures have stopped. Thread-safe. Appends that arrive
    // later are handled as usual. A mixer dropped before the future resolves
    // drops the chunks not yet taken and cancels the future.
    QFuture<void> finish();

    // Samples of `source` left out so far because they came too late for the
    // stream's clock. Thread-safe.
    qint64 droppedSamples(Source source) const;
    // When the stream's first sample was recorded: when the mixer was made,
    // on `clock`'s monotonic time; chunk i began i × 20 ms later. Thread-safe.
    std::optional<std::chrono::nanoseconds> streamOrigin() const;

Q_SIGNALS:
    // For each chunk, before it is handed to the output: its index (0, 1, 2,
    // … in the order of the chunks, without gaps, the last chunk included;
    // each but the last stands for 20 ms) and the source that dominated it,
    // if any. Emitted on the mixer's thread: a receiver there must not block,
    // one on another thread gets it queued.
    void activity(qint64 index, std::optional<RealtimeAudioMixer::Source> dominant);

private:
    enum class Wait {
        // A source with a full chunk alone.
        unpaired,
        // Pairs, for the wall clock.
        wallClock,
        // No full chunk, for the clock to pass the stretch nobody delivered.
        silence,
    };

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

    // One source's samples not yet sent, and where on the stream its audio
    // reaches: the sample after its newest was recorded at `reach`.
    struct Lane
    {
        SampleQueue queue;
        qint64 reach = 0;
        // Samples handed over in all.
        qint64 received = 0;
        // When its last delivery came, and the longest of its recent gaps
        // between deliveries: a source in blocks is waited for that long.
        std::optional<std::chrono::nanoseconds> lastArrival;
        std::array<std::chrono::nanoseconds, 8> recentGaps {};
        std::size_t nextGap = 0;
        // Deliveries that ended further than `pauseThreshold` behind the
        // clock, not yet placed, and where on the stream the last of them
        // arrived; `backlogTask` ends their wait.
        QByteArray unplaced;
        qint64 unplacedArrival = 0;
        std::unique_ptr<ScheduledTask> backlogTask;
        std::chrono::nanoseconds backlogDue {0};

        void noteArrival(std::chrono::nanoseconds now);
        std::chrono::nanoseconds usualGap() const { return *std::max_element(recentGaps.begin(), recentGaps.end()); }
        std::atomic<qint64> dropped = 0;

        // How many of the queued samples belong to a stretch already sent.
        qint64 lateness(qint64 emitted) const { return std::max<qint64>(0, emitted - (reach - queue.size())); }
        void drop(qint64 count);
    };

    void appendOnActor(const QByteArray& data, Source source);
    // Places a delivery of `count` samples that arrived at stream position
    // `wall`: its silent lead-in, if it follows a pause, goes first.
    void place(Lane& delivered, qint64 count, qint64 wall);
    // Places the lane's unplaced deliveries, as a backlog caught up on or as
    // audio after a pause, and queues them.
    void placeUnplaced(Lane& delivered);
    void backlogWaitEnded(Source source);
    // The stream's last sample while a source's backlog is awaited: its
    // audio may belong anywhere after the source's reach.
    qint64 heldBackTo() const;
    void finishOnActor(std::shared_ptr<QPromise<void>> done);

    Lane& lane(Source source) { return source == Source::microphone ? m_microphone : m_system; }
    const Lane& lane(Source source) const { return source == Source::microphone ? m_microphone : m_system; }
    // Where on the stream the wall clock stands now.
    qint64 wallPosition() const;
    // How many samples the stream may still take: as far as the further of
    // the two sources reaches, and no further than the wall clock.
    qint64 roomOnTheClock() const;
    qint64 roomByReach() const { return std::max(m_microphone.reach, m_system.reach) - m_emittedSamples; }
    void mix();
    void leaveOutLateSamples();
    void drainMixedChunks();
    void scheduleUnpairedFlushIfNeeded();
    void flushUnpairedChunks();
    void flushLone(Source source);
    void waitForSilence();
    void armWait(Wait wait, std::chrono::nanoseconds delay);
    void waitEnded();
    void sendSilence();
    void flushRemaining();
    void enqueue(std::span<const qint16> samples, std::optional<Source> dominant);
    QCoro::Task<> deliverOutbound();

    const Clock& m_clock;
    Scheduler& m_scheduler;
    // Shared with the sender, which keeps it alive while it awaits it.
    std::shared_ptr<const Output> m_output;
    Lane m_microphone;
    Lane m_system;
    // When the stream's first sample was recorded, on the monotonic clock.
    const std::chrono::nanoseconds m_origin;
    std::unique_ptr<ScheduledTask> m_flushTask;
    Wait m_wait = Wait::wallClock;
    // When the pending wait was due to end.
    std::chrono::nanoseconds m_waitDue {0};
    qint64 m_emittedChunks = 0;
    qint64 m_emittedSamples = 0;
    std::deque<QByteArray> m_outbound;
    bool m_sending = false;
    // finish() calls waiting for the sender to run dry.
    std::vector<std::shared_ptr<QPromise<void>>> m_drainWaiters;
};

Q_DECLARE_METATYPE(std::optional<RealtimeAudioMixer::Source>)
