#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// One finished dictation as the history keeps it.
struct HistoryEntry
{
    QUuid id;
    // Seconds since 2001-01-01 00:00:00 UTC (see ReferenceDate), kept exactly as read.
    double createdAt = 0;
    // The delivered text, after the dictation mode was applied.
    QString text;
    // The dictation mode's raw value, "clean" or "note".
    QString mode;
    // None when recognition detected the language itself.
    std::optional<QString> languageCode;
    bool includedSystemAudio = false;
    bool usedSpeakerDiarization = false;
    // Speaker number as in the text's labels ("1", "2", ...) to the name the
    // user gave it; none until names are given.
    std::optional<QMap<QString, QString>> speakerNames;

    // The object as "history.json" holds it: "id" upper-case, "languageCode"
    // and "speakerNames" left out when there are none.
    QJsonObject toJson() const;
    // None when a required member is missing or any member has the wrong type:
    // "id" must be the 36-character hyphenated form (any case, no braces) and
    // "createdAt" a finite number. Null "languageCode" or "speakerNames" read as
    // none, and so does an empty "speakerNames"; unknown members are ignored.
    static std::optional<HistoryEntry> fromJson(const QJsonValue& json);

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};
