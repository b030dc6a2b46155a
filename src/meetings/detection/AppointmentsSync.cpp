/*
 * Turns fetched appointments into offers to record. The timer's tick() leaves early when the sync
 * cannot run, offers from the kept list between fetches, and otherwise awaits the service and
 * replaces that list first; refresh() forces the fetch by forgetting when the last one was.
 * offerIfDue() then picks one meeting and offer() shows the prompt, whose buttons act later
 * through guarded callbacks. m_promptedIDs stops a meeting being offered twice, and m_openOffer
 * holds further offers back while a prompt is open.
 */
#include "meetings/detection/AppointmentsSync.h"

#include "core/SettingsStore.h"
#include "meetings/IcuDateFormatter.h"
#include "meetings/capture/MeetingRecorder.h"
#include "meetings/notes/MeetingIntelligence.h"
#include "meetings/notes/VoiceMeetingsAPI.h"
#include "meetings/notes/VoiceMeetingsTexts.h"
#include "meetings/prompt/MeetingPromptController.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/TamsoError.h"

#include <QPointer>

#include <algorithm>

namespace {

// "Meeting with Ana · Acme" from the person and company that are not blank;
// the meeting's own title without either.
QString offerTitle(const CalendarMeeting& meeting)
{
    QStringList names;
    for (const std::optional<QString>& name : {meeting.person, meeting.company}) {
        if (name && !name->trimmed().isEmpty())
            names.append(name->trimmed());
    }
    if (names.isEmpty())
        return meeting.title;
    return VoiceMeetingsTexts::offerTitle.toString().arg(names.join(VoiceMeetingsTexts::offerNameSeparator));
}

} // namespace

AppointmentsSync::AppointmentsSync(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(dependencies)
{
}

AppointmentsSync::~AppointmentsSync() = default;

void AppointmentsSync::start()
{
    if (m_timer)
        return;
    // Each check runs on by itself; nothing waits for it.
    m_timer = m_dependencies.scheduler.repeating(checkInterval, [this] { tick(); });
    tick();
}

QCoro::Task<> AppointmentsSync::refresh()
{
    // Without a last fetch the spacing test in tick() cannot hold, so a fetch is due; the setting
    // and the service's availability are still checked first.
    m_lastFetch.reset();
    QCoro::Task<> ticking = tick();
    co_await std::move(ticking);
}

QCoro::Task<> AppointmentsSync::tick()
{
    if (!m_dependencies.settings.meetingsCalendarSync() || !m_dependencies.intelligence.isAvailable()) {
        // Notifies once when the list empties, not on every check while the sync cannot run.
        if (!m_upcoming.isEmpty())
            setUpcoming({});
        co_return;
    }
    const QDateTime now = m_dependencies.clock.now();
    // A last fetch later than now means the clock was set back: a fetch is due.
    if (m_lastFetch && *m_lastFetch <= now
        && m_lastFetch->msecsTo(now) < std::chrono::milliseconds(fetchInterval).count()) {
        // Still inside the spacing: after a fetch at 10:00:00 the check at 10:04:30 (270,000 ms)
        // only offers, and one at 10:05:00 (300,000 ms) fetches.
        offerIfDue(now);
        co_return;
    }
    // Set before the request: a failed fetch waits its turn like any other.
    m_lastFetch = now;

    const QPointer<AppointmentsSync> self(this);
    std::optional<QList<CalendarMeeting>> meetings;
    std::optional<QString> failure;
    QCoro::Task<QList<CalendarMeeting>> request = m_dependencies.api.upcoming();
    try {
        meetings = co_await std::move(request);
    } catch (const TamsoError& error) {
        failure = error.description();
    }
    // The object may have been destroyed during the request; no member may be touched then.
    if (!self)
        co_return;
    if (meetings) {
        // offerIfDue() takes the first match, so this order makes it the earliest start.
        std::stable_sort(meetings->begin(), meetings->end(),
                         [](const CalendarMeeting& a, const CalendarMeeting& b) { return a.meetingAt < b.meetingAt; });
        setUpcoming(std::move(*meetings));
        setLastSyncAt(m_dependencies.clock.now());
        setLastError(std::nullopt);
    } else {
        setLastError(failure);
    }
    // After a failed fetch the earlier list still stands and is offered from. `now` is the moment
    // the check began, however long the answer took.
    offerIfDue(now);
}

void AppointmentsSync::offerIfDue(const QDateTime& now)
{
    // Nothing is marked as prompted here, so a meeting held back by a recording or an open offer
    // can still be offered by a later check within its ten minutes of grace.
    if (offerOnScreen() || m_dependencies.recorder.phase().isBusy())
        return;
    const qint64 lead = std::chrono::milliseconds(leadTime).count();
    const qint64 grace = std::chrono::milliseconds(graceAfter).count();
    for (const CalendarMeeting& meeting : std::as_const(m_upcoming)) {
        if (m_promptedIDs.contains(meeting.id))
            continue;
        // Positive before the start, negative after. For a 10:00 meeting, 9:58:00 gives 120,000
        // and 10:10:00 gives -600,000, both still due; a second earlier or later is not.
        const qint64 untilStart = now.msecsTo(meeting.meetingAt);
        if (untilStart <= lead && -untilStart <= grace) {
            offer(meeting);
            return;
        }
    }
}

// An offer is open until one of its answers runs, or until another prompt
// takes its place: a replaced offer counts as answered, so later meetings are
// still offered.
bool AppointmentsSync::offerOnScreen()
{
    if (m_openOffer && m_dependencies.prompts.openPrompt() != m_openOffer)
        m_openOffer.reset();
    return m_openOffer.has_value();
}

void AppointmentsSync::offer(const CalendarMeeting& meeting)
{
    m_promptedIDs.insert(meeting.id);
    const QString title = offerTitle(meeting);
    const QPointer<AppointmentsSync> self(this);
    const auto answered = [self] {
        if (self)
            self->m_openOffer.reset();
    };
    m_dependencies.prompts.show(MeetingPromptSpec {
        .title = title,
        .detail = VoiceMeetingsTexts::offerDetail.toString().arg(m_dependencies.startTimes.format(meeting.meetingAt)),
        .primary = VoiceMeetingsTexts::offerRecord.toString(),
        .secondary = VoiceMeetingsTexts::offerSkip.toString(),
        .timeout = offerTimeoutSeconds,
        .onPrimary =
            [self, answered, title, id = meeting.id] {
                answered();
                // Runs on by itself; the recorder reports its own failures.
                if (self)
                    self->m_dependencies.recorder.start(title, VoiceMeetingsTexts::appointmentSource.toString(), id);
            },
        .onSecondary = answered,
        .onTimeout = answered,
    });
    // Read after show(), so that it is the number of this offer's prompt; offerOnScreen() compares
    // it with the prompt open later to notice a replacement.
    m_openOffer = m_dependencies.prompts.openPrompt();
}

void AppointmentsSync::setUpcoming(QList<CalendarMeeting> meetings)
{
    m_upcoming = std::move(meetings);
    emit upcomingChanged();
}

void AppointmentsSync::setLastSyncAt(std::optional<QDateTime> at)
{
    m_lastSyncAt = std::move(at);
    emit lastSyncAtChanged();
}

void AppointmentsSync::setLastError(std::optional<QString> error)
{
    m_lastError = std::move(error);
    emit lastErrorChanged();
}
