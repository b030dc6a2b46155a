#pragma once

#include "meetings/MeetingRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// The store's records in their order, each with its bytes in the file as last
// encoded: a save re-encodes only the records that changed since.
class MeetingList
{
public:
    MeetingList() = default;
    explicit MeetingList(QList<MeetingRecord> records);

    const QList<MeetingRecord>& records() const { return m_records; }
    const MeetingRecord& at(qsizetype index) const { return m_records.at(index); }
    qsizetype size() const { return m_records.size(); }
    // The first record with the id, or -1.
    qsizetype indexOf(const QUuid& id) const;
    QSet<QUuid> ids() const;

    void insert(qsizetype index, MeetingRecord record);
    // Each record before the one at its index as the list stands now, in one
    // pass; indices in order, records of one index in the order given.
    void insertAll(QList<std::pair<qsizetype, MeetingRecord>> placed);
    void replace(qsizetype index, MeetingRecord record);
    void removeAt(qsizetype index);
    // Every record with the id; how many there were.
    qsizetype removeAll(const QUuid& id);

    // Encodes the records whose bytes are not known yet; false when one of
    // them cannot be written.
    bool encodeAll();
    // The whole file in pieces, valid until the list changes; none when a
    // record cannot be written.
    std::optional<QList<QByteArrayView>> fileParts();

private:
    QList<MeetingRecord> m_records;
    // Aligned with m_records; empty where the record is still to be encoded.
    QList<QByteArray> m_encoded;
};
