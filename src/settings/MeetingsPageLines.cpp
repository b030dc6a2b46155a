/*
 * Turns booking, budget and recorder state handed in by the caller into finished text and flags,
 * keeping nothing between calls. The functions test their cases in order and return at the first
 * match, so the order of the tests decides which state wins.
 */
#include "settings/MeetingsPageLines.h"

#include "meetings/IcuDateFormatter.h"
#include "settings/SettingsTexts.h"

#include <QStringList>

#include <cmath>

namespace MeetingsPageLines {

BookingLine nextAppointmentLine(const QList<CalendarMeeting>& upcoming, const std::optional<QDateTime>& lastSyncAt,
                                const std::optional<QString>& lastError, const QDateTime& now,
                                const IcuDateFormatter& times)
{
    if (lastError)
        return {*lastError, true};
    const QDateTime earliest = now.addSecs(-bookingGraceSeconds);
    for (const CalendarMeeting& meeting : upcoming) {
        // With now at 16:10:00, a meeting that began at 16:00:00 is skipped, since exactly 600
        // seconds is already too old; one from 16:00:01 is still shown.
        if (meeting.meetingAt <= earliest)
            continue;
        QStringList names;
        for (const std::optional<QString>& name : {meeting.person, meeting.company}) {
            if (name && !name->isEmpty())
                names.append(*name);
        }
        const QString who = names.isEmpty() ? meeting.title : names.join(SettingsTexts::nameSeparator);
        return {SettingsTexts::nextPrefix.toString() + who + SettingsTexts::atTime.toString()
                    + times.format(meeting.meetingAt),
                false};
    }
    if (!lastSyncAt)
        return {SettingsTexts::checkingBookings.toString(), false};
    return {SettingsTexts::noBookings.toString(), false};
}

QString meetingBudgetLine(const std::optional<MeetingBudget>& budget, const std::optional<QString>& lastError)
{
    // The error is looked at only when no budget is known, so a known budget hides it.
    if (!budget)
        return lastError.value_or(SettingsTexts::checkingBudget.toString());
    if (budget->unlimited)
        return SettingsTexts::unlimitedBudget.toString();
    const auto minutes = [](qint64 seconds) {
        return QString::number(seconds / 60);
    };
    // Compares seconds, not the truncated minutes: 3599 of 3600 still reads as 59 of 60 minutes
    // used.
    if (budget->usedSeconds >= budget->capSeconds)
        return SettingsTexts::budgetUsedUp.arg(minutes(budget->capSeconds));
    return SettingsTexts::budgetUsed.arg(minutes(budget->usedSeconds), minutes(budget->capSeconds));
}

bool isBudgetUsedUp(const std::optional<MeetingBudget>& budget)
{
    return budget && !budget->unlimited && budget->usedSeconds >= budget->capSeconds;
}

qint64 durationMinutes(const QDateTime& startedAt, const QDateTime& endedAt)
{
    // An end before the start counts as zero and then becomes 1 minute; 89 seconds give 1, 90 give
    // 2.
    const double seconds = std::max(0.0, double(startedAt.msecsTo(endedAt)) / 1000.0);
    return std::max<qint64>(1, qint64(std::round(seconds / 60.0)));
}

RecordCard recordCard(const MeetingRecorder::Phase& phase, const QString& title)
{
    if (phase.isBusy())
        return {true, SettingsTexts::stopAndReview.toString(), SettingsTexts::recordingPrefix.toString() + title};
    return {false, SettingsTexts::recordMeetingNow.toString(), SettingsTexts::recordMeetingHint.toString()};
}

} // namespace MeetingsPageLines
