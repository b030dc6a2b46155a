#include "meetings/capture/ScreenRecorderSession.h"

#include "meetings/capture/ScreenRecordingSize.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

using namespace std::chrono_literals;

namespace {

constexpr int sampleRate = 16000;

std::chrono::nanoseconds samplesDuration(qint64 samples)
{
    return std::chrono::nanoseconds(samples * 1'000'000'000 / sampleRate);
}

// The fewest whole samples that last at least `duration`.
qint64 samplesCovering(std::chrono::nanoseconds duration)
{
    return (duration.count() * sampleRate + 999'999'999) / 1'000'000'000;
}
constexpr int maxFramesInFlight = 2;
// The least time between the last frame and the picture held after it.
constexpr std::chrono::milliseconds heldPictureStep {20};
// How long the held picture waits for a busy encoder to take it.
constexpr std::chrono::milliseconds heldPictureWait {2000};
// How long a movie may take to complete once both tracks have ended.
constexpr auto finishTimeout = 10s;
// The most timed sound kept while the first frame is on its way: as much as a
// slow encoder start may hold it back.
constexpr qint64 maxHeldSamples = 10 * sampleRate;
// The longest stretch of the sound filled with silence at once. The movie's
// sound track has no gaps: a stretch left out would pull every later sample
// ahead of its picture.
constexpr qint64 maxSilenceSamples = 60 * sampleRate;

} // namespace

ScreenRecorderSession::ScreenRecorderSession(QString outputPath, std::unique_ptr<FrameSource> source,
                                             std::unique_ptr<MovieWriter> writer)
    : m_outputPath(std::move(outputPath))
    , m_source(std::move(source))
    , m_writer(std::move(writer))
{
}

ScreenRecorderSession::~ScreenRecorderSession() = default;

std::optional<ScreenRecorderError::Kind> ScreenRecorderSession::start()
{
    if (m_started) {
        return std::nullopt;
    }
    m_started = true;
    const std::optional<QRect> area = m_source->displayArea();
    if (!area || area->isEmpty()) {
        return ScreenRecorderError::NoDisplay;
    }
    if (!prepareWriter(area->size(), screenRecordingSize(area->size()))) {
        return ScreenRecorderError::WriterFailed;
    }
    const bool capturing = m_source->start(
        *area, [this](CapturedFrame frame) { postFrame(std::move(frame)); }, [this] { postCaptureFailure(); });
    if (!capturing) {
        m_source->stop();
        discardWriter();
        return ScreenRecorderError::Unavailable;
    }
    m_capturing = true;
    return std::nullopt;
}

std::optional<QString> ScreenRecorderSession::stop()
{
    endCapture();
    if (m_isStopping) {
        return std::nullopt;
    }
    m_isStopping = true;
    if (m_writerOpen && m_didStartSession) {
        holdLastPictureUntilTheSoundEnds();
        m_writerOpen = false;
        if (m_writer->isWriting() && m_writer->finish(finishTimeout)) {
            return m_outputPath;
        }
        // A writer that failed while recording, or a finish that took too
        // long: the fragments written so far still play, and are kept.
        m_writer->cancel();
        if (m_writer->holdsPlayablePart(m_outputPath)) {
            return m_outputPath;
        }
        QFile::remove(m_outputPath);
        return std::nullopt;
    }
    discardWriter();
    return std::nullopt;
}

void ScreenRecorderSession::abandon()
{
    endCapture();
    m_isStopping = true;
    discardWriter();
}

void ScreenRecorderSession::postAudio(QByteArray pcm, std::optional<std::chrono::nanoseconds> recordedAt)
{
    QMetaObject::invokeMethod(
        this, [this, pcm = std::move(pcm), recordedAt]() mutable { writeAudio(std::move(pcm), recordedAt); },
        Qt::QueuedConnection);
}

void ScreenRecorderSession::postEndOfPicture(std::optional<std::chrono::nanoseconds> at)
{
    // Set at once: it applies to the frames already posted, too.
    if (at)
        m_pictureEnd = at->count();
    QMetaObject::invokeMethod(
        this, [this] { endCapture(); }, Qt::QueuedConnection);
}

void ScreenRecorderSession::postFrame(CapturedFrame frame)
{
    if (m_framesInFlight.fetch_add(1) >= maxFramesInFlight) {
        m_framesInFlight.fetch_sub(1);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, frame = std::move(frame)] {
            m_framesInFlight.fetch_sub(1);
            writeFrame(frame);
        },
        Qt::QueuedConnection);
}

void ScreenRecorderSession::postCaptureFailure()
{
    // A failed capture ends the video; what was written stays, and stop() still
    // completes the movie.
    QMetaObject::invokeMethod(
        this, [this] { endCapture(); }, Qt::QueuedConnection);
}

void ScreenRecorderSession::writeFrame(const CapturedFrame& frame)
{
    if (m_isStopping || !m_writerOpen || frame.captureTime.count() > m_pictureEnd) {
        return;
    }
    if (!m_didStartSession) {
        if (!m_writer->isWriting()) {
            return;
        }
        m_sessionStart = frame.captureTime;
        m_didStartSession = true;
        // Sound recorded after this frame that came before it.
        for (auto& [pcm, recordedAt] : std::exchange(m_heldAudio, {}))
            writeAudio(std::move(pcm), recordedAt);
        m_heldSamples = 0;
    }
    if (frame.captureTime < m_sessionStart) {
        return;
    }
    if (m_writer->appendVideo(frame, frame.captureTime - m_sessionStart)) {
        m_lastFrame = frame;
        m_lastFrameTime = frame.captureTime - m_sessionStart;
    }
}

void ScreenRecorderSession::writeAudio(QByteArray pcm, std::optional<std::chrono::nanoseconds> recordedAt)
{
    if (m_isStopping || !m_writerOpen) {
        return;
    }
    if (!m_didStartSession) {
        // Timed sound waits for the first frame, which an encoder that is
        // still starting may hand over late; untimed sound has no place yet.
        if (recordedAt && m_heldSamples + pcm.size() / 2 <= maxHeldSamples) {
            m_heldSamples += pcm.size() / 2;
            m_heldAudio.emplace_back(std::move(pcm), *recordedAt);
        }
        return;
    }
    // Whole samples only: a stray last byte would shift every later sample of
    // the track by one byte.
    qint64 samples = pcm.size() / 2;
    std::chrono::nanoseconds time = samplesDuration(m_audioSamplesWritten);
    if (recordedAt) {
        time = *recordedAt - m_sessionStart;
        // Recorded before the first frame, or over sound already written: the
        // movie begins with the picture, and its sound runs on without overlap.
        const std::chrono::nanoseconds from = std::max(std::chrono::nanoseconds::zero(), m_soundEnd);
        if (time < from) {
            const qint64 early = std::min<qint64>(samples, samplesCovering(from - time));
            pcm.remove(0, early * 2);
            samples -= early;
            time += samplesDuration(early);
        }
        // A stretch no sound came for, such as a chunk the writer could not
        // take, is silence in its place.
        const qint64 missing =
            std::min<qint64>((time - m_soundEnd).count() * sampleRate / 1'000'000'000, maxSilenceSamples);
        if (samples > 0 && missing > 0 && m_writer->appendAudio(QByteArray(missing * 2, '\0'), m_soundEnd)) {
            m_soundEnd += samplesDuration(missing);
        }
    }
    if (samples <= 0) {
        return;
    }
    if (m_writer->appendAudio(pcm.first(samples * 2), time)) {
        m_audioSamplesWritten += samples;
        m_soundEnd = std::max(m_soundEnd, time + samplesDuration(samples));
    }
}

// The picture stops with the capture, up to a frame before the sound does:
// the last picture is shown again where the sound ends, so both tracks end
// together.
void ScreenRecorderSession::holdLastPictureUntilTheSoundEnds()
{
    if (m_lastFrame && m_soundEnd - m_lastFrameTime >= heldPictureStep) {
        // A busy encoder may still hold frames: the stop waits for it anyway.
        QDeadlineTimer deadline(heldPictureWait);
        while (!m_writer->appendVideo(*m_lastFrame, m_soundEnd) && m_writer->isWriting() && !deadline.hasExpired())
            QThread::msleep(20);
    }
    m_lastFrame.reset();
}

void ScreenRecorderSession::endCapture()
{
    if (m_capturing) {
        m_source->stop();
        m_capturing = false;
    }
}

bool ScreenRecorderSession::prepareWriter(QSize pictureSize, QSize movieSize)
{
    // Each recording gets a name of its own: whatever lies there is replaced.
    QFile::remove(m_outputPath);
    if (!m_writer->open(m_outputPath, pictureSize, movieSize)) {
        m_writer->cancel();
        QFile::remove(m_outputPath);
        return false;
    }
    m_writerOpen = true;
    return true;
}

void ScreenRecorderSession::discardWriter()
{
    // Only a file this recording made is removed.
    if (!m_writerOpen) {
        return;
    }
    m_writer->cancel();
    m_writerOpen = false;
    QFile::remove(m_outputPath);
}
