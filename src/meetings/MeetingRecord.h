#pragma once

#include "meetings/MeetingAnalysis.h"
#include "meetings/MeetingSegment.h"
#include "meetings/NotesDateFormatter.h"
#include "meetings/SpeakerSource.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// A recorded meeting as "meetings.json" keeps it. Dates are UTC and stored in
// whole seconds; optional members are left out of the file when absent.
struct MeetingRecord
{
    QUuid id;
    QDateTime startedAt;
    QDateTime endedAt;
    QString title;
    // "manual", "detected:" and the meeting application's name, "calendar:mac"
    // (the desktop's calendar) or "calendar" (a booked appointment).
    QString source;
    // The whole transcript with its "Speaker N:" labels.
    QString transcript;
    // Speaker turns in time order.
    QList<MeetingSegment> segments;
    // Names the user gave, by speaker identifier.
    QMap<QString, QString> speakerNames;
    // The side each decided speaker came through; undecided speakers have no entry.
    std::optional<QMap<QString, SpeakerSource>> speakerSources;
    // The language that dominated the meeting.
    std::optional<QString> languageCode;
    std::optional<MeetingAnalysis> analysis;
    // The screen recording's absolute path, when one was made.
    std::optional<QString> recordingPath;
    // The booked appointment the recording was started for.
    std::optional<QString> calendarMeetingID;
    // When the meeting was last sent to the user's dashboard.
    std::optional<QDateTime> uploadedAt;

    // The one speaker attributed to the microphone; none when there are no
    // sources, or no or several such speakers.
    std::optional<QString> hostSpeaker() const;
    // The speakers of the turns in order of first appearance; without turns,
    // those labelled in the transcript.
    QStringList speakerNumbers() const;
    // The speaker's first turn, trimmed, cut to `limit` characters with "…"
    // when longer; empty when the speaker has no turn.
    QString firstWords(const QString& speaker, qsizetype limit) const;
    // firstWords(), looking at the turns from `from` on, and leaving `from` at
    // the speaker's first turn. Asked for each speaker in the order of
    // speakerNumbers(), starting at 0, it goes over the turns once in all: a
    // meeting may have tens of thousands of speakers. A speaker without a
    // turn from `from` on is looked for from the start.
    QString firstWords(const QString& speaker, qsizetype limit, qsizetype& from) const;
    // The plain-text export of the notes: title, date, notes, talk ratio and
    // the transcript with the speakers' names.
    QString notesText(const NotesDateFormatter& dates = NotesDateFormatter::user()) const;

    // None when a date cannot be written.
    std::optional<QJsonObject> toJson() const;
    // None when a required member is missing or any member is of the wrong
    // type, an unreadable identifier or date, or an unknown speaker source.
    static std::optional<MeetingRecord> fromJson(const QJsonValue& json);

    friend bool operator==(const MeetingRecord&, const MeetingRecord&) = default;
};

Q_DECLARE_METATYPE(MeetingRecord)
