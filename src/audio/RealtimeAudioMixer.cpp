#include "audio/RealtimeAudioMixer.h"

#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Source = RealtimeAudioMixer::Source;

// Below this RMS a source is not said to dominate a chunk.
constexpr double dominanceFloor = 250;
// How much louder than the other the dominant source must be.
constexpr double dominanceRatio = 1.4;

// Each term is truncated toward zero before the sum, as C++ division does, and
// the sum is clamped afterwards.
qint16 mixSample(int microphone, int system)
{
    return qint16(std::clamp(microphone * 3 / 4 + system * 3 / 4, -32768, 32767));
}

double rms(std::span<const qint16> samples)
{
    if (samples.empty())
        return 0;
    double sumOfSquares = 0;
    for (const double x : samples)
        sumOfSquares += x * x;
    return std::sqrt(sumOfSquares / double(samples.size()));
}

constexpr int sampleRate = 16000;

qint64 samplesIn(std::chrono::nanoseconds duration)
{
    return duration.count() * sampleRate / 1'000'000'000;
}

std::chrono::nanoseconds samplesDuration(qint64 samples)
{
    return std::chrono::nanoseconds(samples * 1'000'000'000 / sampleRate);
}

std::optional<Source> dominantSource(double microphoneRms, double systemRms)
{
    if (microphoneRms >= dominanceFloor && microphoneRms > dominanceRatio * systemRms)
        return Source::microphone;
    if (systemRms > dominanceRatio * microphoneRms && systemRms >= dominanceFloor)
        return Source::system;
    return std::nullopt;
}

} // namespace

void RealtimeAudioMixer::SampleQueue::appendPcm(QByteArrayView pcm)
{
    const qsizetype count = pcm.size() / 2;
    // Reclaim the space of samples already taken before growing.
    if (m_head > 0 && m_head >= m_samples.size() / 2) {
        m_samples.erase(m_samples.begin(), m_samples.begin() + qsizetype(m_head));
        m_head = 0;
    }
    const std::size_t end = m_samples.size();
    m_samples.resize(end + std::size_t(count));
    qFromLittleEndian<qint16>(pcm.data(), count, m_samples.data() + end);
}

std::span<const qint16> RealtimeAudioMixer::SampleQueue::front(qsizetype count) const
{
    return std::span(m_samples).subspan(m_head, std::size_t(std::min(count, size())));
}

void RealtimeAudioMixer::SampleQueue::removeFront(qsizetype count)
{
    m_head += std::size_t(std::min(count, size()));
    if (m_head == m_samples.size())
        clear();
}

void RealtimeAudioMixer::SampleQueue::clear()
{
    m_samples.clear();
    m_head = 0;
}

void RealtimeAudioMixer::Lane::drop(qint64 count)
{
    count = std::min(count, queue.size());
    queue.removeFront(count);
    dropped += count;
}

void RealtimeAudioMixer::Lane::noteArrival(std::chrono::nanoseconds now)
{
    if (lastArrival) {
        recentGaps[nextGap] = now - *lastArrival;
        nextGap = (nextGap + 1) % recentGaps.size();
    }
    lastArrival = now;
}

RealtimeAudioMixer::RealtimeAudioMixer(const Clock& clock, Scheduler& scheduler, Output output, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_output(std::make_shared<const Output>(std::move(output)))
    , m_origin(clock.monotonic())
{
    // A recording whose sources have not delivered yet still runs: its first
    // stretch becomes silence as the clock passes it, not with the first
    // delivery. Posted, so that the wait is armed on the mixer's own thread.
    QMetaObject::invokeMethod(
        this, [this] { scheduleUnpairedFlushIfNeeded(); }, Qt::QueuedConnection);
}

RealtimeAudioMixer::~RealtimeAudioMixer() = default;

void RealtimeAudioMixer::append(QByteArray data, Source source)
{
    if (data.size() < 2)
        return;
    QMetaObject::invokeMethod(
        this, [this, data = std::move(data), source] { appendOnActor(data, source); }, Qt::QueuedConnection);
}

QFuture<void> RealtimeAudioMixer::finish()
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    QMetaObject::invokeMethod(
        this, [this, done = std::move(done)]() mutable { finishOnActor(std::move(done)); }, Qt::QueuedConnection);
    return future;
}

qint64 RealtimeAudioMixer::droppedSamples(Source source) const
{
    return lane(source).dropped.load();
}

std::optional<std::chrono::nanoseconds> RealtimeAudioMixer::streamOrigin() const
{
    return m_origin;
}

void RealtimeAudioMixer::appendOnActor(const QByteArray& data, Source source)
{
    const qint64 count = data.size() / 2;
    Lane& delivered = lane(source);
    delivered.received += count;
    delivered.noteArrival(m_clock.monotonic());
    const qint64 wall = wallPosition();
    if (delivered.unplaced.isEmpty() && delivered.reach + count >= wall - samplesIn(pauseThreshold)) {
        delivered.reach += count;
        delivered.queue.appendPcm(data);
    } else {
        delivered.unplaced.append(data.constData(), count * 2);
        delivered.unplacedArrival = wall;
        if (delivered.reach + delivered.unplaced.size() / 2 >= wall - samplesIn(pauseThreshold)) {
            // A backlog, now caught up on: the source's samples are counted.
            placeUnplaced(delivered);
        } else if (!delivered.backlogTask) {
            delivered.backlogDue = m_clock.monotonic() + backlogWait;
            delivered.backlogTask = m_scheduler.singleShot(backlogWait, [self = QPointer(this), source] {
                if (self)
                    self->backlogWaitEnded(source);
            });
        }
    }
    mix();
}

void RealtimeAudioMixer::place(Lane& delivered, qint64 count, qint64 wall)
{
    // The delivery's audio ends about now. Counting the source's samples
    // places it there, unless the source paused or started late: then it
    // is placed where it ends, now, after silence for the time it missed.
    if (delivered.reach + count >= wall - samplesIn(pauseThreshold)) {
        delivered.reach += count;
        return;
    }
    const qint64 begins = wall - count;
    // The queue's samples leave one after the other from the stream's next
    // sample on: silence brings this delivery to where it begins.
    const qint64 silence = begins - (m_emittedSamples + delivered.queue.size());
    if (silence > 0) {
        const std::vector<char> zeros(std::size_t(std::min(silence, samplesIn(maximumHeld))) * 2, 0);
        delivered.queue.appendPcm(QByteArrayView(zeros.data(), qsizetype(zeros.size())));
    }
    delivered.reach = wall;
}

void RealtimeAudioMixer::placeUnplaced(Lane& delivered)
{
    delivered.backlogTask.reset();
    const QByteArray unplaced = std::exchange(delivered.unplaced, QByteArray());
    place(delivered, unplaced.size() / 2, delivered.unplacedArrival);
    delivered.queue.appendPcm(unplaced);
}

void RealtimeAudioMixer::backlogWaitEnded(Source source)
{
    Lane& delivered = lane(source);
    delivered.backlogTask.reset();
    // Our own thread stalled: the rest of a backlog may still be queued for us.
    if (m_clock.monotonic() - delivered.backlogDue > stallSlack) {
        delivered.backlogDue = m_clock.monotonic() + unpairedWait;
        delivered.backlogTask = m_scheduler.singleShot(unpairedWait, [self = QPointer(this), source] {
            if (self)
                self->backlogWaitEnded(source);
        });
        return;
    }
    placeUnplaced(delivered);
    mix();
}

qint64 RealtimeAudioMixer::heldBackTo() const
{
    qint64 to = std::numeric_limits<qint64>::max();
    for (const Lane* each : {&m_microphone, &m_system}) {
        if (!each->unplaced.isEmpty())
            to = std::min(to, std::max(each->reach, m_emittedSamples));
    }
    return to;
}

void RealtimeAudioMixer::finishOnActor(std::shared_ptr<QPromise<void>> done)
{
    m_flushTask.reset();
    for (Lane* each : {&m_microphone, &m_system}) {
        if (!each->unplaced.isEmpty())
            placeUnplaced(*each);
    }
    leaveOutLateSamples();
    drainMixedChunks();
    flushRemaining();
    if (m_sending)
        m_drainWaiters.push_back(std::move(done));
    else
        done->finish();
}

qint64 RealtimeAudioMixer::wallPosition() const
{
    return samplesIn(m_clock.monotonic() - m_origin);
}

qint64 RealtimeAudioMixer::roomOnTheClock() const
{
    return std::min(
        {roomByReach(), wallPosition() + samplesIn(wallClockLead) - m_emittedSamples, heldBackTo() - m_emittedSamples});
}

void RealtimeAudioMixer::mix()
{
    leaveOutLateSamples();
    drainMixedChunks();
    scheduleUnpairedFlushIfNeeded();
}

// Samples for a stretch already sent go under the stream's next samples; past
// the bound they are left out, so that a source cannot fall ever further
// behind the meeting. A source that runs far ahead of it loses its oldest.
void RealtimeAudioMixer::leaveOutLateSamples()
{
    for (Lane* each : {&m_microphone, &m_system}) {
        const qint64 late = each->lateness(m_emittedSamples) - samplesIn(maximumLateness);
        if (late > 0)
            each->drop(late);
        const qint64 beyond = each->queue.size() - samplesIn(maximumHeld);
        if (beyond > 0)
            each->drop(beyond);
    }
}

void RealtimeAudioMixer::drainMixedChunks()
{
    std::array<qint16, chunkSize> mixed;
    bool paired = false;
    while (m_microphone.queue.size() >= chunkSize && m_system.queue.size() >= chunkSize
           && roomOnTheClock() >= chunkSize) {
        const auto microphone = m_microphone.queue.front(chunkSize);
        const auto system = m_system.queue.front(chunkSize);
        for (int i = 0; i < chunkSize; ++i)
            mixed[i] = mixSample(microphone[i], system[i]);
        const auto dominant = dominantSource(rms(microphone), rms(system));
        m_microphone.queue.removeFront(chunkSize);
        m_system.queue.removeFront(chunkSize);
        enqueue(mixed, dominant);
        paired = true;
    }
    // The other source caught up: a chunk still alone after these pairs
    // waits from now, not for what was left of the wait before them, which
    // would send it alone while the other's audio for it is on its way.
    if (paired && m_flushTask && m_wait == Wait::unpaired)
        m_flushTask.reset();
}

void RealtimeAudioMixer::scheduleUnpairedFlushIfNeeded()
{
    // The stream waits for a backlog; its placing mixes again.
    if (heldBackTo() < std::numeric_limits<qint64>::max())
        return;
    const bool microphoneFull = m_microphone.queue.size() >= chunkSize;
    const bool systemFull = m_system.queue.size() >= chunkSize;
    // Without a full chunk that the sources' audio has room for, the next
    // delivery comes first; only a stretch nobody delivers needs the clock.
    if ((!microphoneFull && !systemFull) || roomByReach() < chunkSize) {
        waitForSilence();
        return;
    }
    // When the wall clock allows the next chunk.
    const qint64 wallShort = m_emittedSamples + chunkSize - samplesIn(wallClockLead) - wallPosition();
    const auto untilWall = samplesDuration(wallShort);
    if (microphoneFull && systemFull) {
        // Pairs wait for the wall clock only.
        armWait(Wait::wallClock, untilWall);
        return;
    }
    // A pending wait is not re-armed: it counts from the moment one source
    // first had a full chunk alone.
    if (m_flushTask && m_wait == Wait::unpaired)
        return;
    // The other source, while it delivers, is waited for until its next
    // delivery is overdue: one that hands over its audio in blocks is not
    // overtaken, one that stopped is no longer waited for.
    const Lane& other = lane(microphoneFull ? Source::system : Source::microphone);
    std::chrono::nanoseconds wait = unpairedWait;
    if (other.lastArrival) {
        const auto overdue = *other.lastArrival + other.usualGap() + unpairedWait - m_clock.monotonic();
        wait = std::clamp<std::chrono::nanoseconds>(overdue, unpairedWait, maximumLateness);
    }
    armWait(Wait::unpaired, std::max(wait, untilWall));
}

// A wait that is already pending is kept: it looks again when it ends. So an
// ordinary recording, where the sources keep up, wakes for it once in
// `silenceDelay`, not once per delivery.
void RealtimeAudioMixer::waitForSilence()
{
    if (m_flushTask && m_wait == Wait::silence)
        return;
    const qint64 short_ = m_emittedSamples + chunkSize + samplesIn(silenceDelay) - wallPosition();
    armWait(Wait::silence, samplesDuration(short_));
}

void RealtimeAudioMixer::armWait(Wait wait, std::chrono::nanoseconds delay)
{
    const auto wholeMilliseconds =
        std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(delay));
    m_wait = wait;
    m_waitDue = m_clock.monotonic() + wholeMilliseconds;
    m_flushTask = m_scheduler.singleShot(wholeMilliseconds, [self = QPointer(this)] {
        if (self)
            self->waitEnded();
    });
}

void RealtimeAudioMixer::waitEnded()
{
    m_flushTask.reset();
    // Our own thread stalled: the sources' audio of that time is still
    // queued for us, and would come late after what we send now.
    if (m_clock.monotonic() - m_waitDue > stallSlack) {
        armWait(m_wait, unpairedWait);
        return;
    }
    if (m_wait == Wait::silence)
        sendSilence();
    else
        flushUnpairedChunks();
    mix();
}

void RealtimeAudioMixer::flushUnpairedChunks()
{
    // The other source may have caught up during the wait.
    drainMixedChunks();
    if (m_system.queue.size() < chunkSize)
        flushLone(Source::microphone);
    if (m_microphone.queue.size() < chunkSize)
        flushLone(Source::system);
}

// The stretch the clock has passed by `silenceDelay` that the sources' audio
// does not reach: what they still hold, mixed as a pair, the rest silence.
void RealtimeAudioMixer::sendSilence()
{
    const qint64 passed = std::min(wallPosition() - samplesIn(silenceDelay), heldBackTo());
    std::array<qint16, chunkSize> mixed;
    while (m_emittedSamples + chunkSize <= passed) {
        const auto microphone = m_microphone.queue.front(chunkSize);
        const auto system = m_system.queue.front(chunkSize);
        for (std::size_t i = 0; i < mixed.size(); ++i)
            mixed[i] = mixSample(i < microphone.size() ? microphone[i] : 0, i < system.size() ? system[i] : 0);
        const auto dominant = dominantSource(rms(microphone), rms(system));
        m_microphone.queue.removeFront(qsizetype(microphone.size()));
        m_system.queue.removeFront(qsizetype(system.size()));
        enqueue(mixed, dominant);
    }
}

// Whole chunks of one source, unscaled, as far as the stream's clock goes; a
// partial chunk stays queued for the other source to pair with.
void RealtimeAudioMixer::flushLone(Source source)
{
    SampleQueue& queue = lane(source).queue;
    while (queue.size() >= chunkSize && roomOnTheClock() >= chunkSize) {
        const auto samples = queue.front(chunkSize);
        const auto dominant = rms(samples) >= dominanceFloor ? std::optional(source) : std::nullopt;
        enqueue(samples, dominant);
        queue.removeFront(chunkSize);
    }
}

// One last chunk that brings the stream to the recording's length, of any
// size; a sample missing on one side counts as silence, so a lone rest is
// scaled like a pair. What the sources hold beyond that length is late.
void RealtimeAudioMixer::flushRemaining()
{
    // The recording ends now: its stream is as long, with what the sources
    // handed over ahead of time up to `wallClockLead`, and silence where
    // nothing came.
    const std::size_t count =
        std::size_t(std::max<qint64>(0, std::max(roomOnTheClock(), wallPosition() - m_emittedSamples)));
    const auto microphone = m_microphone.queue.front(qsizetype(count));
    const auto system = m_system.queue.front(qsizetype(count));
    if (count > 0) {
        std::vector<qint16> mixed(count);
        for (std::size_t i = 0; i < count; ++i)
            mixed[i] = mixSample(i < microphone.size() ? microphone[i] : 0, i < system.size() ? system[i] : 0);
        const auto dominant = dominantSource(rms(microphone), rms(system));
        m_microphone.queue.removeFront(qsizetype(microphone.size()));
        m_system.queue.removeFront(qsizetype(system.size()));
        enqueue(mixed, dominant);
    }
    m_microphone.drop(m_microphone.queue.size());
    m_system.drop(m_system.queue.size());
}

void RealtimeAudioMixer::enqueue(std::span<const qint16> samples, std::optional<Source> dominant)
{
    Q_EMIT activity(m_emittedChunks, dominant);
    ++m_emittedChunks;
    m_emittedSamples += qint64(samples.size());
    QByteArray chunk(qsizetype(samples.size_bytes()), Qt::Uninitialized);
    qToLittleEndian<qint16>(samples.data(), qsizetype(samples.size()), chunk.data());
    m_outbound.push_back(std::move(chunk));
    if (!m_sending)
        deliverOutbound(); // runs until its first suspension, then on its own
}

// The single sender: the output sees one chunk at a time, in the order made,
// while appends go on during its awaits.
QCoro::Task<> RealtimeAudioMixer::deliverOutbound()
{
    m_sending = true;
    const QPointer self(this);
    const auto output = m_output;
    while (!m_outbound.empty()) {
        QByteArray chunk = std::move(m_outbound.front());
        m_outbound.pop_front();
        co_await (*output)(std::move(chunk));
        if (!self)
            co_return;
    }
    m_sending = false;
    for (const auto& done : std::exchange(m_drainWaiters, {}))
        done->finish();
}
