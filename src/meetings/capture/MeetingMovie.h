#pragma once

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ScreenRecorder;

// The screen movie of a meeting: where it is written, and what is kept of it
// when the recording ends.
namespace MeetingMovie {

// The first free movie name in `directory` for a start at `startedAt`, in
// local time: "Meeting 2026-03-05 14.07.mp4", then "… 14.07 (2).mp4"…
QString pathFor(const QString& directory, const QDateTime& startedAt);
// Ends the movie of a recording that is stopped: its path when anything of it
// plays, none otherwise.
QCoro::Task<std::optional<QString>> keep(std::shared_ptr<ScreenRecorder> screen);
// Ends the movie of a start that failed: nothing of it is kept.
QCoro::Task<> discard(std::shared_ptr<ScreenRecorder> screen);

} // namespace MeetingMovie
