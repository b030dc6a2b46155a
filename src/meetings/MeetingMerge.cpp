#include "meetings/MeetingMerge.h"

#include <QHash>

#include <algorithm>
#include <vector>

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

    // Each new record goes before the first record that started earlier than
    // it, new ones placed before it included. Placed one by one that costs the
    // list's length each; here it is one sort and one pass. A record goes
    // before the first that started earlier exactly when the earliest start
    // so far in the list drops below its own, and those earliest starts only
    // fall along the list.
    // Records are copied once, into the list: by their place in theirs until then.
    QSet<QUuid> present = mine.ids();
    std::vector<std::pair<qint64, qsizetype>> order;
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        const MeetingRecord& record = theirs.at(i);
        // Known but no longer here: deleted by this process.
        if (present.contains(record.id) || known.contains(record.id))
            continue;
        present.insert(record.id);
        // Sorted as numbers: comparing dates is far slower than comparing these.
        order.emplace_back(record.startedAt.toMSecsSinceEpoch(), i);
    }
    if (order.empty())
        return changed;
    // Later starts first; of equal starts, the one met first in their list.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<std::pair<qsizetype, MeetingRecord>> placed;
    placed.reserve(qsizetype(order.size()));
    qsizetype index = 0;
    qint64 earliest = 0;
    for (const auto& [start, at] : order) {
        while (index < mine.size()) {
            const qint64 started = mine.at(index).startedAt.toMSecsSinceEpoch();
            const qint64 before = index == 0 ? started : std::min(started, earliest);
            if (before < start)
                break;
            earliest = before;
            ++index;
        }
        placed.append({index, theirs.at(at)});
    }
    mine.insertAll(std::move(placed));
    return true;
}

} // namespace MeetingMerge
