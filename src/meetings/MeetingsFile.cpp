/*
 * Turns the bytes of the meetings file into records and back, and tells versions of the file apart
 * by their stat data. Reading passes the raw bytes to arrayObjects, which only finds where each
 * object begins and ends, and decode then parses one object at a time, giving up at the first bad
 * one. Writing takes the output of encode for each record and lets arrayParts or join add the
 * brackets and commas. The functions share no state, but the views they pass along point into the
 * caller's bytes, which must stay alive and unchanged meanwhile.
 */
#include "meetings/MeetingsFile.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QJsonDocument>

#include <sys/stat.h>

namespace {

MeetingsFile::Identity identityOf(const struct stat& info)
{
    // Both identity() and read() build their result here, so the two can be compared field by
    // field. Seconds and nanoseconds become one number: 2 s and 5 ns give 2,000,000,005.
    return MeetingsFile::Identity {
        .device = info.st_dev,
        .inode = info.st_ino,
        .size = qint64(info.st_size),
        .modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
    };
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The objects of a top-level JSON array, as the bytes of each, found without
// parsing them: each is parsed on its own afterwards, so that a large file
// never lives in memory as one parsed document. None when the text is not
// an array of objects (what lies inside each object is the parser's to judge).
std::optional<QList<QByteArrayView>> arrayObjects(QByteArrayView text)
{
    qsizetype at = 0;
    const auto skipSpace = [&] {
        while (at < text.size() && isJsonSpace(text[at]))
            ++at;
    };
    skipSpace();
    if (at >= text.size() || text[at] != '[')
        return std::nullopt;
    ++at;
    skipSpace();
    QList<QByteArrayView> objects;
    if (at < text.size() && text[at] == ']') {
        ++at;
    } else {
        for (;;) {
            if (at >= text.size() || text[at] != '{')
                return std::nullopt;
            const qsizetype begin = at;
            qsizetype depth = 0;
            bool inString = false;
            // Finds the bracket that closes the object. Brackets inside strings do not count: in
            // {"a":"}"} depth goes to 1, the quoted brace is passed over, and the last one brings
            // it back to 0. Braces and square brackets share one counter; a mismatched pair is
            // left for the parser to refuse.
            for (; at < text.size(); ++at) {
                const char c = text[at];
                if (inString) {
                    // Skips the escaped character, so that \" does not end the string. After a
                    // backslash at the very end, `at` passes the size, which is why the check
                    // below uses >=.
                    if (c == '\\')
                        ++at;
                    else if (c == '"')
                        inString = false;
                } else if (c == '"') {
                    inString = true;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        break;
                }
            }
            // The text ended inside an object, as in a file cut short.
            if (at >= text.size())
                return std::nullopt;
            ++at;
            objects.append(text.sliced(begin, at - begin));
            skipSpace();
            // After a comma the loop insists on another object, so "[{},]" is refused.
            if (at < text.size() && text[at] == ',') {
                ++at;
                skipSpace();
                continue;
            }
            if (at < text.size() && text[at] == ']') {
                ++at;
                break;
            }
            return std::nullopt;
        }
    }
    // Only white space may follow the closing bracket.
    skipSpace();
    if (at != text.size())
        return std::nullopt;
    return objects;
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
    // The identity comes from the open file, so that it belongs to the bytes
    // read even when another instance replaces the file meanwhile.
    const RegularFileReading file = RegularFile::read(path, maximumSize);
    if (!file.info)
        return std::nullopt;
    // A file that is there but was not read keeps its identity with no records, which sets it
    // apart from a missing one.
    Reading reading {identityOf(*file.info), std::nullopt};
    if (file.status == RegularFileReading::Status::Read)
        reading.records = decode(file.contents);
    return reading;
}

std::optional<QList<MeetingRecord>> decode(const QByteArray& contents)
{
    const std::optional<QList<QByteArrayView>> objects = arrayObjects(contents);
    if (!objects)
        return std::nullopt;
    QList<MeetingRecord> records;
    records.reserve(objects->size());
    for (const QByteArrayView object : *objects) {
        QJsonParseError error;
        // fromRawData does not copy: the bytes stay in `contents`, which outlives each document.
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(object.data(), object.size()), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        std::optional<MeetingRecord> record = MeetingRecord::fromJson(document.object());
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

QList<QByteArrayView> arrayParts(const QList<QByteArray>& encodedRecords)
{
    QList<QByteArrayView> parts;
    // For n records, n pieces, n - 1 commas and 2 brackets: 3 records make 7 parts.
    parts.reserve(encodedRecords.size() * 2 + 1);
    parts.append("[");
    for (qsizetype i = 0; i < encodedRecords.size(); ++i) {
        if (i > 0)
            parts.append(",");
        parts.append(encodedRecords.at(i));
    }
    parts.append("]");
    return parts;
}

QByteArray join(const QList<QByteArray>& encodedRecords)
{
    const QList<QByteArrayView> parts = arrayParts(encodedRecords);
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    QByteArray contents;
    // The size is added up first so that the buffer is allocated once.
    contents.reserve(size);
    for (const QByteArrayView part : parts)
        contents.append(part);
    return contents;
}

} // namespace MeetingsFile
