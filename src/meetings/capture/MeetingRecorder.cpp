#include "meetings/capture/MeetingRecorder.h"

#include "meetings/capture/MeetingCaptureTexts.h"

MeetingRecorder::Phase MeetingRecorder::Phase::failed(QString message)
{
    Phase phase(Failed);
    phase.m_message = std::move(message);
    return phase;
}

bool MeetingRecorder::Phase::isBusy() const
{
    return m_kind == Starting || m_kind == Recording || m_kind == Stopping;
}

MeetingRecorder::MeetingRecorder(QObject* parent)
    : QObject(parent)
    , m_title(MeetingCaptureTexts::defaultTitle.toString())
{
}

MeetingRecorder::~MeetingRecorder() = default;

QCoro::Task<> MeetingRecorder::start(std::optional<QString>, QString, std::optional<QString>)
{
    co_return;
}

QCoro::Task<> MeetingRecorder::stop()
{
    co_return;
}

void MeetingRecorder::setPhase(Phase phase)
{
    m_phase = std::move(phase);
    emit phaseChanged();
}

void MeetingRecorder::setStartedAt(std::optional<QDateTime> startedAt)
{
    m_startedAt = std::move(startedAt);
    emit startedAtChanged();
}

void MeetingRecorder::setTitle(QString title)
{
    m_title = std::move(title);
    emit titleChanged();
}

void MeetingRecorder::setLiveLine(QString liveLine)
{
    m_liveLine = std::move(liveLine);
    emit liveLineChanged();
}

void MeetingRecorder::setAudioLevel(double level)
{
    m_audioLevel = level;
    emit audioLevelChanged();
}

void MeetingRecorder::setIsScreenRecording(bool recording)
{
    m_isScreenRecording = recording;
    emit isScreenRecordingChanged();
}

void MeetingRecorder::setLastSpeechAt(std::optional<QDateTime> lastSpeechAt)
{
    m_lastSpeechAt = std::move(lastSpeechAt);
    emit lastSpeechAtChanged();
}
