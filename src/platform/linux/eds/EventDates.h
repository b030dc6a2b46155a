#pragma once

#include "platform/linux/eds/CalendarReadRecord.h"

typedef struct _ICalComponent ICalComponent;
typedef struct _ICalTimezone ICalTimezone;

// The calendar factory stores whatever date an invitation carries (a month 81);
// libical's arithmetic on such a date may never end. Whether any date the
// expansion reads (start, end, due, recurrence identifier, added and excluded
// dates, a rule's end) is not a real date and time.
bool hasMalformedDates(ICalComponent* component);

// The event and the version of it that `component` is: its identifier and its
// last change (LAST-MODIFIED, else DTSTAMP, with SEQUENCE).
EventVersion eventVersion(ICalComponent* component);

// The zone floating times are read in: the local one.
ICalTimezone* localZone();
