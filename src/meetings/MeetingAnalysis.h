#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The notes the meeting-notes service wrote for a meeting.
struct MeetingAnalysis
{
    QString summary;
    // What was agreed.
    QStringList actions;
    QStringList objections;
    QStringList suggestions;
    // The language the notes are in, as the service named it.
    std::optional<QString> language;
    // When the notes were received.
    QDateTime generatedAt;

    // None when `generatedAt` cannot be written.
    std::optional<QJsonObject> toJson() const;
    static std::optional<MeetingAnalysis> fromJson(const QJsonValue& json);

    friend bool operator==(const MeetingAnalysis&, const MeetingAnalysis&) = default;
};
