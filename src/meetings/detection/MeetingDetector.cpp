#include "meetings/detection/MeetingDetector.h"

#include "core/SettingsStore.h"
#include "meetings/IcuDateFormatter.h"
#include "meetings/capture/MeetingRecorder.h"
#include "meetings/detection/CalendarWatch.h"
#include "meetings/detection/MeetingDetectorTexts.h"
#include "meetings/detection/MeetingWindowScanner.h"
#include "meetings/prompt/MeetingPromptController.h"
#include "platform/Clock.h"
#include "platform/FutureAnswer.h"
#include "platform/MicrophoneActivity.h"
#include "platform/Scheduler.h"

#include <QPointer>

MeetingDetector::MeetingDetector(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    MeetingRecorder& recorder = m_dependencies.recorder;
    connect(&recorder, &MeetingRecorder::phaseChanged, this, [this] { recorderChanged(true); });
    connect(&recorder, &MeetingRecorder::startedAtChanged, this, [this] { recorderChanged(false); });
}

MeetingDetector::~MeetingDetector() = default;

void MeetingDetector::start()
{
    if (m_timer)
        return;
    m_timer = m_dependencies.scheduler.repeating(tickInterval, [this] { tick(); });
}

void MeetingDetector::tick()
{
    // The answers of the last tick are still out: this one is skipped rather
    // than pile questions on a server that does not answer.
    if (m_asking)
        return;
    const QDateTime now = m_dependencies.clock.now();
    const bool watching = m_dependencies.recorder.phase().isBusy();
    const bool detecting = !watching && m_dependencies.settings.meetingsAutoDetect();
    askThenDecide(now, detecting, detecting || (watching && m_recordingSighting),
                  detecting && m_dependencies.settings.meetingsMacCalendar());
}

QCoro::Task<> MeetingDetector::askThenDecide(QDateTime now, bool askMicrophone, bool askTrust, bool askCalendar)
{
    // The sound server, the accessibility bus and the calendar service are
    // asked, never waited for: the tick acts on their answers when they come.
    const QPointer<MeetingDetector> self(this);
    m_asking = true;
    QFuture<bool> microphone =
        askMicrophone ? m_dependencies.microphone.askDefaultInputInUse() : QtFuture::makeReadyFuture(false);
    QFuture<bool> trust = askTrust ? m_dependencies.scanner.askTrust() : QtFuture::makeReadyFuture(false);
    QFuture<QList<CalendarVideoMeeting>> calendar = askCalendar
                                                        ? m_dependencies.calendar.videoMeetings(now)
                                                        : QtFuture::makeReadyFuture(QList<CalendarVideoMeeting>());
    const std::optional<bool> microphoneInUse = co_await FutureAnswer(std::move(microphone));
    const std::optional<bool> trusted = co_await FutureAnswer(std::move(trust));
    std::optional<QList<CalendarVideoMeeting>> calendarMeetings = co_await FutureAnswer(std::move(calendar));
    if (!self)
        co_return;
    m_asking = false;
    // A question dropped unanswered (its connection went away) leaves the tick
    // without a decision: the next tick asks again.
    if (!microphoneInUse || !trusted || !calendarMeetings)
        co_return;
    Answers answers;
    if (askMicrophone)
        answers.microphoneInUse = *microphoneInUse;
    answers.trusted = *trusted;
    answers.calendarMeetings = std::move(*calendarMeetings);
    // Late answers still decide, for the tick that asked: on a loaded machine
    // every answer may come after the next tick was due, and what settles a
    // decision (the recorder, whether the call's app runs, its windows) is
    // read now, when it is made.
    decide(now, answers);
}

void MeetingDetector::decide(const QDateTime& now, const Answers& answers)
{
    MeetingRecorder& recorder = m_dependencies.recorder;

    // A question outlives the recording it asked about when that one is
    // stopped elsewhere: it goes, so that no later recording is stopped by it.
    if (stillOnScreen(m_openQuestion) && !questionedRecordingRuns()) {
        m_dependencies.prompts.withdraw(*m_openQuestion);
        m_openQuestion.reset();
    }

    if (recorder.phase().isBusy()) {
        watchRecording(now, answers.trusted);
        return;
    }
    if (!m_dependencies.settings.meetingsAutoDetect() || stillOnScreen(m_openOffer) || anotherPromptOnScreen())
        return;
    if (m_dependencies.dictationActive && m_dependencies.dictationActive()) {
        forgetSighting();
        return;
    }
    if (offerCalendarMeetingIfDue(now, answers.calendarMeetings))
        return;

    // The recorder went idle while this tick's questions were out: the
    // microphone was not asked, and the next tick asks it.
    if (!answers.microphoneInUse)
        return;
    if (!*answers.microphoneInUse) {
        forgetSighting();
        if (!m_micIdleSince)
            m_micIdleSince = now;
        if (m_micIdleSince->secsTo(now) >= idleReset)
            m_declined.reset();
        return;
    }
    m_micIdleSince.reset();

    const QList<MeetingSighting> sightings = m_dependencies.scanner.sightings(answers.trusted);
    if (sightings.isEmpty()) {
        // A short gap keeps the candidate and when it was first seen.
        if (m_sightingLastSeen && m_sightingLastSeen->secsTo(now) > sightingMemory)
            forgetSighting();
    } else if (sightings.first() == m_sighting) {
        m_sightingLastSeen = now;
    } else {
        m_sighting = sightings.first();
        m_sightingSince = now;
        m_sightingLastSeen = now;
    }

    if (!m_sighting || !m_sightingSince || m_declined == m_sighting)
        return;
    if (m_sightingSince->secsTo(now) >= confirmDelay)
        offer(*m_sighting);
}

void MeetingDetector::watchRecording(const QDateTime& now, bool trusted)
{
    MeetingRecorder& recorder = m_dependencies.recorder;
    if (recorder.phase().kind() != MeetingRecorder::Phase::Recording || stillOnScreen(m_openQuestion)
        || anotherPromptOnScreen())
        return;

    if (m_recordingSighting && m_sightingRecording && m_sightingRecording == recorder.startedAt()) {
        const MeetingSighting sighting = *m_recordingSighting;
        if (!m_dependencies.scanner.isRunning(sighting.bundleID)) {
            forgetRecordingSighting();
            askWhetherOver(MeetingDetectorTexts::appClosed.toString());
            return;
        }
        if (m_dependencies.scanner.isStillVisible(sighting, trusted)) {
            m_recordingWindowMissingSince.reset();
        } else {
            if (!m_recordingWindowMissingSince)
                m_recordingWindowMissingSince = now;
            if (m_recordingWindowMissingSince->secsTo(now) >= windowGoneBeforeAsking) {
                forgetRecordingSighting();
                askWhetherOver(MeetingDetectorTexts::windowClosed.toString());
                return;
            }
        }
    }

    // Voice the mixer heard while transcription was down counts as speech:
    // words that could not come are no silence.
    std::optional<QDateTime> spoke = recorder.lastSpeechAt();
    if (const std::optional<QDateTime>& voice = recorder.untranscribedVoiceAt(); voice && (!spoke || *voice > *spoke))
        spoke = voice;
    const QDateTime last = spoke.value_or(recorder.startedAt().value_or(now));
    const std::optional<QDateTime> acknowledged = recorder.silenceAcknowledgedAt();
    if (last.secsTo(now) >= silenceBeforeAsking && (!acknowledged || acknowledged->secsTo(now) >= silenceBeforeAsking))
        askWhetherOver(MeetingDetectorTexts::silence.toString());
}

bool MeetingDetector::offerCalendarMeetingIfDue(const QDateTime& now, const QList<CalendarVideoMeeting>& meetings)
{
    if (!m_dependencies.settings.meetingsMacCalendar())
        return false;
    std::optional<CalendarVideoMeeting> due;
    for (const CalendarVideoMeeting& meeting : meetings) {
        if (!m_promptedEventIDs.contains(meeting.id) && now.secsTo(meeting.start) <= calendarLead
            && meeting.start.secsTo(now) <= calendarGrace && meeting.end > now) {
            due = meeting;
            break;
        }
    }
    if (!due)
        return false;

    // Offered once per run, whatever the answer.
    m_promptedEventIDs.insert(due->id);
    const QPointer<MeetingDetector> self(this);
    const auto answered = [self] {
        if (!self)
            return;
        self->m_openOffer.reset();
        self->m_openOfferEventID.reset();
    };
    m_dependencies.prompts.show(MeetingPromptSpec {
        .title = due->title,
        .detail = MeetingDetectorTexts::calendarOfferDetail.toString().arg(m_dependencies.startTimes.format(due->start),
                                                                           due->service),
        .primary = MeetingDetectorTexts::record.toString(),
        .secondary = MeetingDetectorTexts::skip.toString(),
        .timeout = calendarOfferTimeout,
        .onPrimary =
            [self, answered, title = due->title] {
                answered();
                if (!self || self->m_dependencies.recorder.phase().isBusy())
                    return;
                self->forgetRecordingSighting();
                // Runs on by itself; the recorder reports its own failures.
                self->m_dependencies.recorder.start(title, MeetingDetectorTexts::calendarSource.toString(),
                                                    std::nullopt);
            },
        .onSecondary = answered,
        .onTimeout = answered,
    });
    m_openOffer = m_dependencies.prompts.openPrompt();
    m_openOfferEventID = due->id;
    return true;
}

void MeetingDetector::offer(const MeetingSighting& sighting)
{
    const QPointer<MeetingDetector> self(this);
    // No answer counts as "Not now".
    const auto declined = [self, sighting] {
        if (!self)
            return;
        self->m_openOffer.reset();
        self->m_declined = sighting;
    };
    m_dependencies.prompts.show(MeetingPromptSpec {
        .title = MeetingDetectorTexts::callOfferTitle.toString().arg(sighting.app),
        .detail = MeetingDetectorTexts::callOfferDetail.toString(),
        .primary = MeetingDetectorTexts::record.toString(),
        .secondary = MeetingDetectorTexts::notNow.toString(),
        .timeout = callOfferTimeout,
        .onPrimary =
            [self, sighting] {
                if (!self)
                    return;
                self->m_openOffer.reset();
                // Pressed while another recording runs, it ties the call to none.
                if (self->m_dependencies.recorder.phase().isBusy())
                    return;
                // Bound to the recording once its start has begun.
                self->forgetRecordingSighting();
                self->m_recordingSighting = sighting;
                self->m_dependencies.recorder.start(
                    MeetingDetectorTexts::callRecordingTitle.toString().arg(sighting.app),
                    MeetingDetectorTexts::callSource.toString().arg(sighting.app), std::nullopt);
            },
        .onSecondary = declined,
        .onTimeout = declined,
    });
    m_openOffer = m_dependencies.prompts.openPrompt();
    m_openOfferEventID.reset();
}

void MeetingDetector::askWhetherOver(const QString& reason)
{
    const QPointer<MeetingDetector> self(this);
    const std::optional<QDateTime> recording = m_dependencies.recorder.startedAt();
    // "Stop and review" and the time-out stop the recording asked about, and no other.
    const auto stop = [self] {
        if (!self)
            return;
        const bool runs = self->questionedRecordingRuns();
        self->m_openQuestion.reset();
        if (runs)
            self->m_dependencies.recorder.stop();
    };
    m_dependencies.prompts.show(MeetingPromptSpec {
        .title = MeetingDetectorTexts::questionTitle.toString(),
        .detail = MeetingDetectorTexts::questionDetail.toString().arg(reason),
        .primary = MeetingDetectorTexts::stopAndReview.toString(),
        .secondary = MeetingDetectorTexts::keepRecording.toString(),
        .timeout = questionTimeout,
        .onPrimary = stop,
        .onSecondary =
            [self] {
                if (!self)
                    return;
                const bool runs = self->questionedRecordingRuns();
                self->m_openQuestion.reset();
                if (runs)
                    self->m_dependencies.recorder.setSilenceAcknowledgedAt(self->m_dependencies.clock.now());
            },
        .onTimeout = stop,
    });
    m_openQuestion = m_dependencies.prompts.openPrompt();
    m_questionedRecording = recording;
}

void MeetingDetector::forgetSighting()
{
    m_sighting.reset();
    m_sightingSince.reset();
    m_sightingLastSeen.reset();
}

bool MeetingDetector::stillOnScreen(std::optional<quint64>& prompt)
{
    // A prompt replaced by another part's is no answer: it only stops holding
    // the detector back, and a calendar meeting it offered is still to offer.
    if (prompt && m_dependencies.prompts.openPrompt() != prompt) {
        if (&prompt == &m_openOffer)
            dropOffer();
        prompt.reset();
    }
    return prompt.has_value();
}

void MeetingDetector::dropOffer()
{
    if (m_openOffer && m_dependencies.prompts.openPrompt() == m_openOffer)
        m_dependencies.prompts.withdraw(*m_openOffer);
    m_openOffer.reset();
    if (const std::optional<QString> event = std::exchange(m_openOfferEventID, std::nullopt))
        m_promptedEventIDs.remove(*event);
}

void MeetingDetector::recorderChanged(bool phaseChanged)
{
    const MeetingRecorder& recorder = m_dependencies.recorder;
    if (!recorder.phase().isBusy()) {
        // The recording the call started is over, or its start failed: the
        // call says nothing about the next one.
        if (phaseChanged)
            forgetRecordingSighting();
        return;
    }
    // A recording started elsewhere: pressing the offer now would tie the
    // call to it.
    if (phaseChanged && stillOnScreen(m_openOffer))
        dropOffer();
    if (!m_recordingSighting || !recorder.startedAt())
        return;
    if (!m_sightingRecording)
        m_sightingRecording = recorder.startedAt();
    else if (m_sightingRecording != recorder.startedAt())
        forgetRecordingSighting();
}

void MeetingDetector::forgetRecordingSighting()
{
    m_recordingSighting.reset();
    m_sightingRecording.reset();
    m_recordingWindowMissingSince.reset();
}

bool MeetingDetector::anotherPromptOnScreen() const
{
    // Another part's prompt is not pushed aside: what the detector has to say waits until it is answered.
    return m_dependencies.prompts.openPrompt().has_value();
}

bool MeetingDetector::questionedRecordingRuns() const
{
    const MeetingRecorder& recorder = m_dependencies.recorder;
    return recorder.phase().kind() == MeetingRecorder::Phase::Recording
           && recorder.startedAt() == m_questionedRecording;
}
