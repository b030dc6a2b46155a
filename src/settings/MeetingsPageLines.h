#pragma once

#include "meetings/capture/MeetingRecorder.h"
#include "meetings/notes/CalendarMeeting.h"
#include "meetings/notes/MeetingBudget.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class IcuDateFormatter;

// What the Meetings page writes, worked out from the shared state it is
// given; the page asks again on every change it follows.
namespace MeetingsPageLines {

// A booked meeting that began longer ago than this is no longer "next".
inline constexpr qint64 bookingGraceSeconds = 600;

struct BookingLine
{
    QString text;
    // The sync's own error text, shown in crimson.
    bool isError = false;

    friend bool operator==(const BookingLine&, const BookingLine&) = default;
};

// The next booked meeting: the sync's error, else the first of `upcoming`
// (in its order) that began less than ten minutes before `now`, as
// "Next: Ana Lee · Acme at 16:00" with its time from `times`; else whether a
// fetch has succeeded yet.
BookingLine nextAppointmentLine(const QList<CalendarMeeting>& upcoming, const std::optional<QDateTime>& lastSyncAt,
                                const std::optional<QString>& lastError, const QDateTime& now,
                                const IcuDateFormatter& times);

// The month's meeting time in whole minutes, truncated.
QString meetingBudgetLine(const std::optional<MeetingBudget>& budget, const std::optional<QString>& lastError);
// A budget that is known, limited and spent: its bar and line turn honey ink.
bool isBudgetUsedUp(const std::optional<MeetingBudget>& budget);

// A recorded meeting's length in whole minutes: at least 1, halves rounded up.
qint64 durationMinutes(const QDateTime& startedAt, const QDateTime& endedAt);

// The card with the page's record button.
struct RecordCard
{
    // Starting, recording or stopping: the button stops, the line shows the title.
    bool recording = false;
    QString button;
    QString line;

    friend bool operator==(const RecordCard&, const RecordCard&) = default;
};
RecordCard recordCard(const MeetingRecorder::Phase& phase, const QString& title);

} // namespace MeetingsPageLines
