#pragma once

#include "meetings/notes/CalendarMeeting.h"
#include "platform/SharedInstance.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class IcuDateFormatter;
class MeetingIntelligence;
class MeetingPromptController;
class MeetingRecorder;
class ScheduledTask;
class Scheduler;
class SettingsStore;
class VoiceMeetingsAPI;

// Keeps the meetings booked in the maker's appointments service and offers to
// record one that starts within two minutes or began up to ten minutes ago,
// each once per run. Checks every 30 s, fetches at most every 300 s; works
// only with "meetings.calendarSync" on and the meeting-notes service
// available. GUI thread only; every property notifies on each assignment.
class AppointmentsSync final : public QObject, public SharedInstance<AppointmentsSync>
{
    Q_OBJECT
    // The last fetched meetings, by start; emptied while the sync cannot run.
    Q_PROPERTY(QList<CalendarMeeting> upcoming READ upcoming NOTIFY upcomingChanged)
    // The last successful fetch.
    Q_PROPERTY(std::optional<QDateTime> lastSyncAt READ lastSyncAt NOTIFY lastSyncAtChanged)
    // The last failed fetch's text; cleared by a successful one.
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)

public:
    static constexpr std::chrono::seconds checkInterval {30};
    static constexpr std::chrono::seconds fetchInterval {300};
    static constexpr std::chrono::seconds leadTime {120};
    static constexpr std::chrono::seconds graceAfter {600};
    static constexpr double offerTimeoutSeconds = 180;

    struct Dependencies
    {
        VoiceMeetingsAPI& api;
        const MeetingIntelligence& intelligence;
        const SettingsStore& settings;
        MeetingRecorder& recorder;
        MeetingPromptController& prompts;
        const Clock& clock;
        Scheduler& scheduler;
        // Writes a meeting's start in the user's short time format.
        const IcuDateFormatter& startTimes;
    };

    explicit AppointmentsSync(Dependencies dependencies, QObject* parent = nullptr);
    ~AppointmentsSync() override;

    const QList<CalendarMeeting>& upcoming() const { return m_upcoming; }
    const std::optional<QDateTime>& lastSyncAt() const { return m_lastSyncAt; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    // The last fetch attempt, the base of the spacing between fetches.
    const std::optional<QDateTime>& lastFetch() const { return m_lastFetch; }

    // Starts the checks, one at once; a second call does nothing.
    void start();
    bool isStarted() const { return bool(m_timer); }
    // Fetches now, whenever the last fetch was, then offers what is due.
    QCoro::Task<> refresh();
    // One check: fetches when due, then offers a due meeting.
    QCoro::Task<> tick();

signals:
    void upcomingChanged();
    void lastSyncAtChanged();
    void lastErrorChanged();

private:
    void offerIfDue(const QDateTime& now);
    void offer(const CalendarMeeting& meeting);
    bool offerOnScreen();
    void setUpcoming(QList<CalendarMeeting> meetings);
    void setLastSyncAt(std::optional<QDateTime> at);
    void setLastError(std::optional<QString> error);

    Dependencies m_dependencies;
    QList<CalendarMeeting> m_upcoming;
    std::optional<QDateTime> m_lastSyncAt;
    std::optional<QString> m_lastError;
    std::optional<QDateTime> m_lastFetch;
    // Offered in this run, whatever the answer; never emptied.
    QSet<QString> m_promptedIDs;
    // The number of the prompt that holds the open offer.
    std::optional<quint64> m_openOffer;
    std::unique_ptr<ScheduledTask> m_timer;
};
