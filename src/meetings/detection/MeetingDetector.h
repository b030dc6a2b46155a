#pragma once

#include "meetings/detection/CalendarVideoMeeting.h"
#include "meetings/detection/MeetingSighting.h"
#include "platform/SharedInstance.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CalendarWatch;
class Clock;
class IcuDateFormatter;
class MeetingPromptController;
class MeetingRecorder;
class MeetingWindowScanner;
class MicrophoneActivity;
class ScheduledTask;
class Scheduler;
class SettingsStore;

// Decides when to offer a recording and when to ask whether a running one
// should end. Every 4 s it looks at the settings, the recorder, the dictation,
// the default microphone, the call windows of other applications and the
// calendar, and may show one prompt: an offer for a call, one for a video
// meeting that is due, or "Is the meeting over?" while recording. It never
// records anything itself. GUI thread only.
class MeetingDetector final : public QObject, public SharedInstance<MeetingDetector>
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds tickInterval {4};
    // A sighting must persist this long before it is offered.
    static constexpr qint64 confirmDelay = 5;
    // A sighting unseen for longer is forgotten.
    static constexpr qint64 sightingMemory = 60;
    // A microphone idle this long forgets the last decline.
    static constexpr qint64 idleReset = 30;
    // A recorded call's window missing this long leads to the question.
    static constexpr qint64 windowGoneBeforeAsking = 120;
    // No speech this long leads to the question.
    static constexpr qint64 silenceBeforeAsking = 180;
    // A calendar meeting is due from this long before its start to this long after it.
    static constexpr qint64 calendarLead = 60;
    static constexpr qint64 calendarGrace = 600;
    static constexpr double callOfferTimeout = 45;
    static constexpr double calendarOfferTimeout = 180;
    static constexpr double questionTimeout = 120;

    struct Dependencies
    {
        const SettingsStore& settings;
        MeetingRecorder& recorder;
        MeetingPromptController& prompts;
        const MeetingWindowScanner& scanner;
        MicrophoneActivity& microphone;
        CalendarWatch& calendar;
        // A dictation is preparing, listening or finishing.
        std::function<bool()> dictationActive;
        const Clock& clock;
        Scheduler& scheduler;
        // A calendar meeting's start in the user's short time format.
        const IcuDateFormatter& startTimes;
    };

    explicit MeetingDetector(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingDetector() override;

    // Starts the ticks, the first 4 s from now; a second call does nothing.
    void start();
    bool isStarted() const { return bool(m_timer); }

private:
    // What the other processes said for one tick.
    struct Answers
    {
        // None when the tick did not ask.
        std::optional<bool> microphoneInUse;
        bool trusted = false;
        // The calendar's video meetings around the tick, when it was asked.
        QList<CalendarVideoMeeting> calendarMeetings;
    };

    void tick();
    QCoro::Task<> askThenDecide(QDateTime now, bool askMicrophone, bool askTrust, bool askCalendar);
    void decide(const QDateTime& now, const Answers& answers);
    void watchRecording(const QDateTime& now, bool trusted);
    bool offerCalendarMeetingIfDue(const QDateTime& now, const QList<CalendarVideoMeeting>& meetings);
    void offer(const MeetingSighting& sighting);
    void askWhetherOver(const QString& reason);
    void forgetSighting();
    // Whether the prompt numbered `prompt` is still on screen; forgets it
    // once another prompt has taken its place or it has closed.
    bool stillOnScreen(std::optional<quint64>& prompt);
    // Called once the detector's own prompts are known to be gone.
    bool anotherPromptOnScreen() const;
    // The recording the question is about still runs.
    bool questionedRecordingRuns() const;
    // Follows the recorder: the call that started a recording is watched with
    // that recording alone, and an offer still on screen when a recording
    // starts elsewhere is taken back.
    void recorderChanged(bool phaseChanged);
    void forgetRecordingSighting();
    // Closes this detector's offer without an answer; a calendar meeting it
    // offered may be offered again.
    void dropOffer();

    Dependencies m_dependencies;
    std::unique_ptr<ScheduledTask> m_timer;
    // A tick's questions are out.
    bool m_asking = false;

    std::optional<MeetingSighting> m_sighting;
    std::optional<QDateTime> m_sightingSince;
    std::optional<QDateTime> m_sightingLastSeen;
    std::optional<MeetingSighting> m_declined;
    std::optional<QDateTime> m_micIdleSince;
    // Calendar occurrences offered in this run, whatever the answer.
    QSet<QString> m_promptedEventIDs;
    std::optional<MeetingSighting> m_recordingSighting;
    // The start of the recording the call's offer started; none while that
    // start has not begun.
    std::optional<QDateTime> m_sightingRecording;
    std::optional<QDateTime> m_recordingWindowMissingSince;

    // The numbers of this detector's prompts while they are on screen.
    std::optional<quint64> m_openOffer;
    // The calendar event the open offer is about, when it is one.
    std::optional<QString> m_openOfferEventID;
    std::optional<quint64> m_openQuestion;
    // When the recording the question is about started: an answer or a
    // time-out acts on that recording alone.
    std::optional<QDateTime> m_questionedRecording;
};
