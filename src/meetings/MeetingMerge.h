#pragma once

#include "meetings/MeetingList.h"
#include "meetings/MeetingRecord.h"

#include <QList>
#include <QSet>
#include <QUuid>

// Another instance of the app (a relaunch, a second desktop session of the
// user) may have written "meetings.json" since this one last read or wrote
// it. Its changes are taken in by id rather than overwritten.
namespace MeetingMerge {

// Brings the file's records `theirs` into `mine`. `known` are the ids of the
// file as this process last read or wrote it, `changedHere` the ids this
// process added or changed since. A record added elsewhere enters at its
// start time's place, one deleted elsewhere goes (also when changed here),
// one changed here keeps its change, any other takes the file's version; one
// deleted here stays deleted. True when `mine` changed.
bool merge(MeetingList& mine, const QList<MeetingRecord>& theirs, const QSet<QUuid>& known,
           const QSet<QUuid>& changedHere);

} // namespace MeetingMerge
