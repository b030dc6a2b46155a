#pragma once

#include "platform/CalendarEvents.h"

#include <QString>

typedef struct _ICalComponent ICalComponent;
typedef struct _ICalTime ICalTime;

// The longest text of an event that is kept: whoever sends an invitation
// chooses its texts, and a link to a meeting sits near their start.
inline constexpr qsizetype maxCalendarTextLength = 64 * 1024;

// One occurrence of a VEVENT, from `start` to `end`, of the calendar whose
// source has `sourceUid`. `userAddress` is the user's e-mail address in that
// calendar (empty when unknown); the attendee with it gives the participation.
CalendarEvent calendarEventFromComponent(ICalComponent* component, ICalTime* start, ICalTime* end,
                                         const QString& sourceUid, const QString& userAddress);
// The same event from `start` to `end`: the occurrences of one component
// share its texts rather than read them again.
CalendarEvent calendarEventAt(CalendarEvent event, ICalTime* start, ICalTime* end);
