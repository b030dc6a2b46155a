#pragma once

#include "platform/CalendarEvents.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One version of an event as the calendar holds it: its identifier and when
// it was last changed. An event left out for what it holds is left out by
// this, until it changes.
struct EventVersion
{
    QString uid;
    QString stamp;

    friend bool operator==(const EventVersion&, const EventVersion&) = default;
};

inline size_t qHash(const EventVersion& version, size_t seed = 0)
{
    return qHashMulti(seed, version.uid, version.stamp);
}

// What the calendar reader process is asked: read once from its standard
// input.
struct CalendarReadRequest
{
    qint64 from = 0;
    qint64 to = 0;
    QString identityAddress;
    QStringList sourceUids;
    // The events that occur once are read first, unless an earlier reader of
    // the same query read them already.
    bool readSingles = true;
    // Not read: left out for what they hold, or answered by an earlier reader.
    QList<EventVersion> skipped;
    qint32 maxOccurrences = 0;
    qint32 maxOccurrencesPerEvent = 0;
    // Shared by all repeating events of the query.
    double expansionSteps = 0;
    // Of one repeating event.
    double expansionStepsPerEvent = 0;

    QByteArray encoded() const;
    static std::optional<CalendarReadRequest> decoded(const QByteArray& data);
};

// What the reader tells, one record at a time on its standard output, each
// a 32-bit length then that many bytes.
struct CalendarReadRecord
{
    enum class Kind : quint8 {
        // Occurrences of one component.
        Occurrences = 1,
        // Every event that occurs once has been told.
        SinglesRead = 2,
        // The expansion of a repeating event starts; until its end anything
        // that stops the reader is that event's doing.
        ExpansionStarts = 3,
        ExpansionEnds = 4,
        // An event left out: malformed dates, or a rule too costly to expand.
        Malformed = 5,
        TooCostly = 6,
        Done = 7,
        // Never told by the reader: the expansion of the event outlasted its
        // share of the query's time, and the reader was killed.
        OutOfTime = 8,
    };

    Kind kind = Kind::Done;
    EventVersion version;
    QList<CalendarEvent> occurrences;

    // With its length in front.
    QByteArray framed() const;
    static std::optional<CalendarReadRecord> decoded(const QByteArray& payload);

    // The largest record either side accepts.
    static constexpr qsizetype maxSize = 64 * 1024 * 1024;
};
