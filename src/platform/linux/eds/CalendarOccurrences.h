#pragma once

#include "platform/CalendarEvents.h"

#include <QList>
#include <QString>

#include <ctime>

typedef struct _ECalClient ECalClient;
typedef struct _GCancellable GCancellable;

struct OccurrenceLimits
{
    // Of the whole answer.
    qsizetype answer = 0;
    // Of one repeating event.
    qsizetype event = 0;
    // Of the steps through one event's rule; an event that would take more is
    // left out.
    double expansionSteps = 0;
};

// Reads the occurrences of one open calendar's events that overlap
// [from, to], repeating events expanded and moved occurrences in their new
// place, appending them to `events` within the limits. Blocks on the
// calendar: meant for a thread of its own.
//
// The expansion runs here on the events the calendar finds in the span, not
// in e_cal_client_generate_instances(): in 3.46 that one loses an occurrence
// whose start is in a named time zone when the span is shorter than the
// zone's distance from UTC.
void readCalendarOccurrences(ECalClient* client, const QString& sourceUid, const QString& userAddress, time_t from,
                             time_t to, GCancellable* cancellable, OccurrenceLimits limits,
                             QList<CalendarEvent>& events);
