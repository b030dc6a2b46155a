#pragma once

#include "platform/linux/eds/GObjectRef.h"

#include <ctime>
#include <optional>

typedef struct _ECalClient ECalClient;
typedef struct _ICalComponent ICalComponent;

// A repeating event's rule is expanded from its first start on: one that
// repeats every second and began a year ago takes minutes to reach today,
// whoever asks. This gives the component to expand over [from, to] instead:
//  - a copy whose start is moved forward, by whole repetitions of the rule,
//    to just before the span, when the rule allows it (one rule, no count, a
//    period of fixed length: a second up to a week);
//  - the component itself otherwise;
// with the most steps of the rule its expansion takes, to the span's end or
// the rule's UNTIL, whichever comes first; infinite when that has no bound (a
// rule finer than a day that keeps only some days).
// `dateShift` moves the span for events on dates, as the caller reads them.
// `expandFrom` is where the expansion starts: the (moved) first start.
struct BoundRecurrence
{
    GObjectRef<ICalComponent> component;
    double steps = 0;
    time_t expandFrom = 0;
};
BoundRecurrence boundRecurrence(ICalComponent* component, ECalClient* client, time_t from, time_t to, time_t dateShift);
