#include "meetings/MeetingMerge.h"

#include <QHash>

namespace MeetingMerge {

bool merge(MeetingList& mine, const QList<MeetingRecord>& theirs, const QSet<QUuid>& known,
           const QSet<QUuid>& changedHere)
{
    QHash<QUuid, qsizetype> theirIndex;
    theirIndex.reserve(theirs.size());
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        if (!theirIndex.contains(theirs.at(i).id))
            theirIndex.insert(theirs.at(i).id, i);
    }

    bool changed = false;
    for (qsizetype i = mine.size() - 1; i >= 0; --i) {
        const QUuid id = mine.at(i).id;
        const auto their = theirIndex.constFind(id);
        if (their == theirIndex.cend()) {
            if (known.contains(id)) {
                mine.removeAt(i);
                changed = true;
            }
            continue;
        }
        if (!changedHere.contains(id) && mine.at(i) != theirs.at(*their)) {
            mine.replace(i, theirs.at(*their));
            changed = true;
        }
    }

    QSet<QUuid> present = mine.ids();
    for (const MeetingRecord& record : theirs) {
        // Known but no longer here: deleted by this process.
        if (present.contains(record.id) || known.contains(record.id))
            continue;
        qsizetype place = 0;
        while (place < mine.size() && mine.at(place).startedAt >= record.startedAt)
            ++place;
        mine.insert(place, record);
        present.insert(record.id);
        changed = true;
    }
    return changed;
}

} // namespace MeetingMerge
