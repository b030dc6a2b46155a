#include "meetings/capture/ScreenRecorderSession.h"

#include "meetings/capture/ScreenRecordingSize.h"

#include <QFile>

using namespace std::chrono_literals;

namespace {

constexpr int sampleRate = 16000;
constexpr int maxFramesInFlight = 2;
// How long a movie may take to complete once both tracks have ended.
constexpr auto finishTimeout = 10s;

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

void ScreenRecorderSession::postAudio(QByteArray pcm)
{
    QMetaObject::invokeMethod(
        this, [this, pcm = std::move(pcm)] { writeAudio(pcm); }, Qt::QueuedConnection);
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
    if (m_isStopping || !m_writerOpen) {
        return;
    }
    if (!m_didStartSession) {
        if (!m_writer->isWriting()) {
            return;
        }
        m_sessionStart = frame.captureTime;
        m_didStartSession = true;
    }
    if (frame.captureTime < m_sessionStart) {
        return;
    }
    m_writer->appendVideo(frame, frame.captureTime - m_sessionStart);
}

void ScreenRecorderSession::writeAudio(const QByteArray& pcm)
{
    if (m_isStopping || !m_didStartSession || !m_writerOpen) {
        return;
    }
    // Whole samples only: a stray last byte would shift every later sample of
    // the track by one byte.
    const qint64 samples = pcm.size() / 2;
    if (samples == 0) {
        return;
    }
    const std::chrono::nanoseconds time {m_audioSamplesWritten * 1'000'000'000 / sampleRate};
    if (m_writer->appendAudio(pcm.first(samples * 2), time)) {
        m_audioSamplesWritten += samples;
    }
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
