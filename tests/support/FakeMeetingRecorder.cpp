/*
 * Logs each call and moves the phase; stop() suspends at Stopping until stopFinished, then yields
 * no record.
 */
#include "FakeMeetingRecorder.h"

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

QCoro::Task<> FakeMeetingRecorder::start(std::optional<QString> title, QString source,
                                         std::optional<QString> calendarMeetingID)
{
    calls << u"start %1 %2 %3"_s.arg(title.value_or(u"-"_s), source, calendarMeetingID.value_or(u"-"_s));
    co_return;
}

QCoro::Task<std::optional<MeetingRecord>> FakeMeetingRecorder::stop()
{
    calls << u"stop"_s;
    setPhase(Phase::Stopping);
    // The wait begins here, so a finishStop() called before stop() is lost.
    co_await qCoro(this, &FakeMeetingRecorder::stopFinished);
    setPhase(Phase::Idle);
    co_return std::nullopt;
}
