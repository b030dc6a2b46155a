/*
 * Keeps meeting records beside their encoded bytes, so that writing the file encodes only what is
 * new or changed. The two lists run in parallel: each change here keeps them the same length and
 * leaves empty bytes for a record still to be encoded. fileParts() has encodeAll() fill those gaps
 * before it builds the parts.
 */
#include "meetings/MeetingList.h"

#include "meetings/MeetingsFile.h"

MeetingList::MeetingList(QList<MeetingRecord> records)
    : m_records(std::move(records))
    , m_encoded(m_records.size())
{
}

qsizetype MeetingList::indexOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).id == id)
            return i;
    }
    return -1;
}

QSet<QUuid> MeetingList::ids() const
{
    QSet<QUuid> ids;
    ids.reserve(m_records.size());
    for (const MeetingRecord& record : m_records)
        ids.insert(record.id);
    return ids;
}

void MeetingList::insert(qsizetype index, MeetingRecord record)
{
    m_records.insert(index, std::move(record));
    m_encoded.insert(index, QByteArray());
}

void MeetingList::insertAll(QList<std::pair<qsizetype, MeetingRecord>> placed)
{
    if (placed.isEmpty())
        return;
    QList<MeetingRecord> records;
    QList<QByteArray> encoded;
    records.reserve(m_records.size() + placed.size());
    encoded.reserve(m_records.size() + placed.size());
    qsizetype next = 0;
    // One pass merges both lists. The indices refer to the list before the call and must not
    // decrease: placing X at 1, Y at 1 and Z at 3 into A, B, C gives A, X, Y, B, C, Z. An index
    // past the end appends.
    for (auto& [index, record] : placed) {
        for (; next < index && next < m_records.size(); ++next) {
            records.append(std::move(m_records[next]));
            encoded.append(std::move(m_encoded[next]));
        }
        records.append(std::move(record));
        encoded.append(QByteArray());
    }
    for (; next < m_records.size(); ++next) {
        records.append(std::move(m_records[next]));
        encoded.append(std::move(m_encoded[next]));
    }
    m_records = std::move(records);
    m_encoded = std::move(encoded);
}

void MeetingList::replace(qsizetype index, MeetingRecord record)
{
    // An equal record keeps its bytes and is not encoded again.
    if (m_records.at(index) == record)
        return;
    m_records[index] = std::move(record);
    m_encoded[index].clear();
}

void MeetingList::removeAt(qsizetype index)
{
    m_records.removeAt(index);
    m_encoded.removeAt(index);
}

qsizetype MeetingList::removeAll(const QUuid& id)
{
    qsizetype removed = 0;
    // Going backwards, a removal shifts only entries already looked at.
    for (qsizetype i = m_records.size() - 1; i >= 0; --i) {
        if (m_records.at(i).id == id) {
            removeAt(i);
            ++removed;
        }
    }
    return removed;
}

bool MeetingList::encodeAll()
{
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (!m_encoded.at(i).isEmpty())
            continue;
        std::optional<QByteArray> encoded = MeetingsFile::encode(m_records.at(i));
        // Entries encoded before the failure keep their bytes, so a later call skips them.
        if (!encoded)
            return false;
        m_encoded[i] = std::move(*encoded);
    }
    return true;
}

std::optional<QList<QByteArrayView>> MeetingList::fileParts()
{
    if (!encodeAll())
        return std::nullopt;
    return MeetingsFile::arrayParts(m_encoded);
}
