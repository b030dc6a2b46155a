#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One speaker turn of a meeting. Times are milliseconds from the meeting's
// start; turns the segmenter builds never end before they start and never
// have empty text, but a stored file may hold any 64-bit values.
struct MeetingSegment
{
    QString speaker;
    qint64 startMs = 0;
    qint64 endMs = 0;
    // Trimmed of surrounding white space.
    QString text;

    QJsonObject toJson() const;
    // None unless every member is there with its type.
    static std::optional<MeetingSegment> fromJson(const QJsonValue& json);

    friend bool operator==(const MeetingSegment&, const MeetingSegment&) = default;
};
