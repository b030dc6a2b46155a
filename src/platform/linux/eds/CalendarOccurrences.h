#pragma once

#include "platform/CalendarEvents.h"
#include "platform/linux/eds/CalendarReadRecord.h"

#include <QList>
#include <QString>

#include <ctime>

typedef struct _ECalClient ECalClient;

// Where the occurrences go as they are read, and what decides which events
// are read.
class OccurrenceSink
{
public:
    virtual ~OccurrenceSink() = default;

    // How many more occurrences the answer takes.
    virtual qsizetype room() const = 0;
    // Of one repeating event.
    virtual qsizetype roomPerEvent() const = 0;
    // Whether the event is not to be read at all.
    virtual bool skips(const EventVersion& version) const = 0;
    // Takes `steps` of the query's expansion budget when it has that many
    // left, and says whether it had.
    virtual bool takeSteps(double steps) = 0;
    // The most steps one event may take; one that would take more is left out.
    virtual double maxStepsPerEvent() const = 0;

    virtual void occurrences(QList<CalendarEvent> occurrences) = 0;
    virtual void leftOut(const EventVersion& version, CalendarReadRecord::Kind why) = 0;
    virtual void expansionStarts(const EventVersion& version) = 0;
    virtual void expansionEnds(const EventVersion& version) = 0;
    // A repeating event not read: the query's steps went to events nearer.
    virtual void overBudget(const EventVersion& version) = 0;
};

// Reads the occurrences of one open calendar's events that overlap
// [from, to]: those that occur once (`repeating` false), or the repeating
// ones expanded, moved occurrences in their new place, those whose expansion
// starts nearest the span first, each told as soon as it is expanded. Blocks
// on the calendar
// and runs libical's expansion, which nothing stops: meant for the calendar
// reader process, which is killed when it takes too long.
//
// The expansion runs here on the events the calendar finds, not in
// e_cal_client_generate_instances(): in 3.46 that one loses an occurrence
// whose start is in a named time zone when the span is shorter than the
// zone's distance from UTC.
void readCalendarOccurrences(ECalClient* client, const QString& sourceUid, const QString& userAddress, time_t from,
                             time_t to, bool repeating, OccurrenceSink& sink);
