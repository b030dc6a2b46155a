#pragma once

#include "platform/CalendarEvents.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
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

// An event version as the app remembers it and the reader is told it: of a
// fixed size, however long the invitation made its identifier.
struct EventDigest
{
    static constexpr qsizetype size = 16;
    std::array<char, size> bytes {};

    static EventDigest of(const EventVersion& version);
    friend bool operator==(const EventDigest&, const EventDigest&) = default;
};

inline size_t qHash(const EventDigest& digest, size_t seed = 0)
{
    return qHashBits(digest.bytes.data(), digest.bytes.size(), seed);
}

// What the calendar reader process is asked: read once from its standard
// input. The reader's arguments are the app's process identifier (a reader
// whose parent is another has lost its app) and the processor seconds it may
// use at most.
struct CalendarReadRequest
{
    // The reader's exit status for a request it cannot read.
    static constexpr int refusedStatus = 2;

    qint64 from = 0;
    qint64 to = 0;
    QString identityAddress;
    QStringList sourceUids;
    // The events that occur once are read first, unless an earlier reader of
    // the same query read them already.
    bool readSingles = true;
    // Not read: left out for what they hold, or answered by an earlier reader.
    QList<EventDigest> skipped;
    qint32 maxOccurrences = 0;
    qint32 maxOccurrencesPerEvent = 0;
    // Shared by all repeating events of the query.
    double expansionSteps = 0;
    // Of one repeating event.
    double expansionStepsPerEvent = 0;

    QByteArray encoded() const;
    static std::optional<CalendarReadRequest> decoded(const QByteArray& data);
};

// What the reader tells on its standard output: the stream's header (its
// format's version), then one record at a time, each a 32-bit length then that
// many bytes.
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
        // A repeating event not read: the query's steps went to events nearer
        // the span.
        OverBudget = 8,
        // Never told by the reader: the expansion of the event outlasted its
        // share of the query's time, and the reader was killed.
        OutOfTime = 9,
    };

    Kind kind = Kind::Done;
    EventVersion version;
    QList<CalendarEvent> occurrences;

    // With its length in front.
    QByteArray framed() const;
    // Nothing when it does not decode, or holds more than `maxOccurrences`.
    static std::optional<CalendarReadRecord> decoded(const QByteArray& payload, qsizetype maxOccurrences);

    // The largest record that holds `occurrences` at most: the texts they
    // share, each bounded, and the times of each.
    static qsizetype maxSize(qsizetype occurrences);

    // What the stream begins with; a reader of another version writes
    // another, and is not read.
    static QByteArray streamHeader();
    static constexpr qsizetype streamHeaderSize = 8;
};
