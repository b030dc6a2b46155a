#include "meetings/capture/MeetingRecorder.h"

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
