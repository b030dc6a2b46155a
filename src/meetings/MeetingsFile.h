#pragma once

#include "meetings/MeetingRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

// "meetings.json": one compact JSON array of records. Reading is all or
// nothing: one bad member anywhere makes the whole file unreadable.
namespace MeetingsFile {

// Larger files are not read (about 7,000 hours of meetings).
constexpr qint64 maximumSize = qint64(1) << 30;

// Tells one version of the file from another: every write replaces the file
// by a new one, so the inode alone changes with each; size and modification
// time cover a file rewritten in place.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    friend bool operator==(const Identity&, const Identity&) = default;
};

struct Reading
{
    // Of the very file the records were read from.
    Identity identity;
    // None when the file cannot be read or decoded.
    std::optional<QList<MeetingRecord>> records;
};

// None when there is no file at `path`.
std::optional<Identity> identity(const QString& path);
// None when there is no file at `path`.
std::optional<Reading> read(const QString& path);

std::optional<QList<MeetingRecord>> decode(const QByteArray& contents);
// One record's compact JSON; none when one of its dates cannot be written.
std::optional<QByteArray> encode(const MeetingRecord& record);
// The array of already encoded records, as the pieces of the file: they
// point into `encodedRecords`, which must outlive them.
QList<QByteArrayView> arrayParts(const QList<QByteArray>& encodedRecords);
// The same array as one piece.
QByteArray join(const QList<QByteArray>& encodedRecords);

} // namespace MeetingsFile
