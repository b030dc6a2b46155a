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

RealtimeAudioMixer::RealtimeAudioMixer(Scheduler& scheduler, Output output, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_output(std::make_shared<const Output>(std::move(output)))
{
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

void RealtimeAudioMixer::appendOnActor(const QByteArray& data, Source source)
{
    (source == Source::microphone ? m_microphoneSamples : m_systemSamples).appendPcm(data);
    drainMixedChunks();
    scheduleUnpairedFlushIfNeeded();
}

void RealtimeAudioMixer::finishOnActor(std::shared_ptr<QPromise<void>> done)
{
    m_flushTask.reset();
    drainMixedChunks();
    flushRemaining();
    if (m_sending)
        m_drainWaiters.push_back(std::move(done));
    else
        done->finish();
}

void RealtimeAudioMixer::drainMixedChunks()
{
    std::array<qint16, chunkSize> mixed;
    while (m_microphoneSamples.size() >= chunkSize && m_systemSamples.size() >= chunkSize) {
        const auto microphone = m_microphoneSamples.front(chunkSize);
        const auto system = m_systemSamples.front(chunkSize);
        for (int i = 0; i < chunkSize; ++i)
            mixed[i] = mixSample(microphone[i], system[i]);
        const auto dominant = dominantSource(rms(microphone), rms(system));
        m_microphoneSamples.removeFront(chunkSize);
        m_systemSamples.removeFront(chunkSize);
        enqueue(mixed, dominant);
    }
}

void RealtimeAudioMixer::scheduleUnpairedFlushIfNeeded()
{
    const bool microphoneFull = m_microphoneSamples.size() >= chunkSize;
    const bool systemFull = m_systemSamples.size() >= chunkSize;
    // The wait lives only while one source waits alone with a full chunk: once
    // the other caught up it would fire for nothing, waking the thread 12 times
    // a second during an ordinary recording.
    if (microphoneFull == systemFull) {
        m_flushTask.reset();
        return;
    }
    // A pending wait is not re-armed: it counts from the moment one source
    // first had a full chunk alone.
    if (m_flushTask)
        return;
    m_flushTask = m_scheduler.singleShot(unpairedWait, [self = QPointer(this)] {
        if (self)
            self->flushUnpairedChunks();
    });
}

void RealtimeAudioMixer::flushUnpairedChunks()
{
    m_flushTask.reset();
    // The other source may have caught up during the wait.
    drainMixedChunks();
    if (m_systemSamples.size() < chunkSize)
        flushLone(Source::microphone);
    if (m_microphoneSamples.size() < chunkSize)
        flushLone(Source::system);
    scheduleUnpairedFlushIfNeeded();
}

// Whole chunks of one source, unscaled; a partial chunk stays queued for the
// other source to pair with.
void RealtimeAudioMixer::flushLone(Source source)
{
    SampleQueue& queue = source == Source::microphone ? m_microphoneSamples : m_systemSamples;
    while (queue.size() >= chunkSize) {
        const auto samples = queue.front(chunkSize);
        const auto dominant = rms(samples) >= dominanceFloor ? std::optional(source) : std::nullopt;
        enqueue(samples, dominant);
        queue.removeFront(chunkSize);
    }
}

// One last chunk of whatever is left, of any length; a sample missing on one
// side counts as silence, so a lone rest is scaled like a pair.
void RealtimeAudioMixer::flushRemaining()
{
    const auto microphone = m_microphoneSamples.front(m_microphoneSamples.size());
    const auto system = m_systemSamples.front(m_systemSamples.size());
    const std::size_t count = std::max(microphone.size(), system.size());
    if (count == 0)
        return;
    std::vector<qint16> mixed(count);
    for (std::size_t i = 0; i < count; ++i)
        mixed[i] = mixSample(i < microphone.size() ? microphone[i] : 0, i < system.size() ? system[i] : 0);
    const auto dominant = dominantSource(rms(microphone), rms(system));
    m_microphoneSamples.clear();
    m_systemSamples.clear();
    enqueue(mixed, dominant);
}

void RealtimeAudioMixer::enqueue(std::span<const qint16> samples, std::optional<Source> dominant)
{
    Q_EMIT activity(m_emittedChunks, dominant);
    ++m_emittedChunks;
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
