#pragma once

#include "platform/linux/eds/GObjectRef.h"

#include <ctime>
#include <optional>

typedef struct _ECalClient ECalClient;
typedef struct _GCancellable GCancellable;
typedef struct _ICalComponent ICalComponent;

// A repeating event's rule is expanded from its first start on: one that
// repeats every second and began a year ago takes minutes to reach today,
// whoever asks. This gives the component to expand over [from, to] instead:
//  - a copy whose start is moved forward, by whole repetitions of the rule,
//    to just before the span, when the rule allows it (one rule, no count, a
//    period of fixed length: a second up to a week);
//  - the component itself when its expansion up to `to` is cheap anyway;
//  - nothing when expanding it would take more than `maxSteps` steps of the
//    rule (it is then left out, not the whole answer).
// `dateShift` moves the span for events on dates, as the caller reads them.
std::optional<GObjectRef<ICalComponent>> boundRecurrence(ICalComponent* component, ECalClient* client, time_t from,
                                                         time_t to, time_t dateShift, GCancellable* cancellable,
                                                         double maxSteps);
