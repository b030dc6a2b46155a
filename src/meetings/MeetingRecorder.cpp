/*
 * Holds the recording phase and the process-wide pointer to the recorder in use; start() and
 * stop() here complete at once and leave the phase alone.
 */
#include "meetings/MeetingRecorder.h"

namespace {

MeetingRecorder* sharedRecorder = nullptr;

} // namespace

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

MeetingRecorder::~MeetingRecorder()
{
    // The pointer is not owned. Another recorder registered in the meantime stays registered when
    // this one goes.
    if (sharedRecorder == this)
        sharedRecorder = nullptr;
}

MeetingRecorder& MeetingRecorder::shared()
{
    Q_ASSERT_X(sharedRecorder, "MeetingRecorder::shared", "the composition root has not registered the recorder");
    return *sharedRecorder;
}

void MeetingRecorder::setShared(MeetingRecorder* recorder)
{
    sharedRecorder = recorder;
}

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
    // Stored before the signal, so that slots reading the phase see the new one.
    m_phase = std::move(phase);
    emit phaseChanged();
}
