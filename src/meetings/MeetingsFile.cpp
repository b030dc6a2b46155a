#include "meetings/MeetingsFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

namespace {

MeetingsFile::Identity identityOf(const struct stat& info)
{
    return MeetingsFile::Identity {
        .device = info.st_dev,
        .inode = info.st_ino,
        .size = qint64(info.st_size),
        .modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
    };
}

} // namespace

namespace MeetingsFile {

std::optional<Identity> identity(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return identityOf(info);
}

std::optional<Reading> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // There but not readable (its permissions): unreadable, not absent.
        const std::optional<Identity> found = identity(path);
        if (!found)
            return std::nullopt;
        return Reading {*found, std::nullopt};
    }
    // The identity of the open file, so that it belongs to the bytes read
    // even when another instance replaces the file meanwhile.
    struct stat info
    {
    };
    if (::fstat(file.handle(), &info) != 0)
        return std::nullopt;
    Reading reading {identityOf(info), std::nullopt};
    if (!S_ISREG(info.st_mode) || info.st_size > maximumSize)
        return reading;
    const QByteArray contents = file.read(maximumSize + 1);
    if (file.error() == QFileDevice::NoError && contents.size() <= maximumSize)
        reading.records = decode(contents);
    return reading;
}

std::optional<QList<MeetingRecord>> decode(const QByteArray& contents)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<MeetingRecord> records;
    records.reserve(array.size());
    for (const QJsonValue& element : array) {
        std::optional<MeetingRecord> record = MeetingRecord::fromJson(element);
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

std::optional<QByteArray> encode(const MeetingRecord& record)
{
    const std::optional<QJsonObject> json = record.toJson();
    if (!json)
        return std::nullopt;
    return QJsonDocument(*json).toJson(QJsonDocument::Compact);
}

QByteArray join(const QList<QByteArray>& encodedRecords)
{
    qsizetype size = 2;
    for (const QByteArray& record : encodedRecords)
        size += record.size() + 1;
    QByteArray contents;
    contents.reserve(size);
    contents.append('[');
    for (qsizetype i = 0; i < encodedRecords.size(); ++i) {
        if (i > 0)
            contents.append(',');
        contents.append(encodedRecords.at(i));
    }
    contents.append(']');
    return contents;
}

} // namespace MeetingsFile
