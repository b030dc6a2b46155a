#pragma once

#include "meetings/capture/MeetingRecorder.h"

#include <QStringList>

// A recorder the test moves through its phases. A start is recorded; a stop
// goes to Stopping and ends, back at Idle, when the test calls finishStop().
class FakeMeetingRecorder final : public MeetingRecorder
{
    Q_OBJECT

public:
    // "start <title> <source> <calendar meeting>" ("-" for none) and "stop", in order.
    QStringList calls;

    void enter(Phase phase) { setPhase(std::move(phase)); }
    using MeetingRecorder::setAudioLevel;
    using MeetingRecorder::setIsScreenRecording;
    using MeetingRecorder::setLastSpeechAt;
    using MeetingRecorder::setLiveLine;
    using MeetingRecorder::setStartedAt;
    using MeetingRecorder::setTitle;
    using MeetingRecorder::setUntranscribedVoiceAt;
    void finishStop() { emit stopFinished(); }

    QCoro::Task<> start(std::optional<QString> title, QString source,
                        std::optional<QString> calendarMeetingID) override;
    // Returns no record.
    QCoro::Task<std::optional<MeetingRecord>> stop() override;

signals:
    void stopFinished();
};
