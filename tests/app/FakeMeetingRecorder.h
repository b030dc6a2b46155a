#pragma once

#include "meetings/MeetingRecorder.h"

#include <QStringList>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

// A recorder the test moves through its phases. A start is recorded; a stop
// goes to Stopping and ends, back at Idle, when the test calls finishStop().
class FakeMeetingRecorder final : public MeetingRecorder
{
    Q_OBJECT

public:
    QStringList calls;

    void enter(Phase phase) { setPhase(std::move(phase)); }
    void finishStop() { emit stopFinished(); }

    QCoro::Task<> start(std::optional<QString> title, QString source, std::optional<QString> calendarMeetingID) override
    {
        calls << u"start %1 %2 %3"_s.arg(title.value_or(u"-"_s), source, calendarMeetingID.value_or(u"-"_s));
        co_return;
    }

    QCoro::Task<> stop() override
    {
        calls << u"stop"_s;
        setPhase(Phase::Stopping);
        co_await qCoro(this, &FakeMeetingRecorder::stopFinished);
        setPhase(Phase::Idle);
    }

signals:
    void stopFinished();
};
