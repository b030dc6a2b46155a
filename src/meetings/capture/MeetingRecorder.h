#pragma once

#include "audio/RealtimeAudioMixer.h"
#include "meetings/MeetingRecord.h"
#include "meetings/capture/AbandonableSteps.h"
#include "meetings/capture/MeetingAudioPipe.h"
#include "meetings/capture/MeetingTranscript.h"
#include "meetings/capture/SessionReconnect.h"
#include "platform/SharedInstance.h"
#include "speech/SonioxRealtimeClient.h"
#include "speech/SonioxTemporaryCredential.h"

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class DictationPipeline;
class DictationSpeechClient;
class MeetingAudioInputs;
class MeetingBadgeController;
class MeetingPromptController;
class MeetingStore;
class Scheduler;
class ScreenRecorder;
class SettingsStore;

// The one object that records a meeting: a speech session with separated
// speakers over the microphone and the desktop's audio mixed into one stream,
// optionally a movie of the screen, the recording badge; at the stop one
// stored record, its review, the usage booked and, when wanted, notes. A lost
// session is reopened with back-off while the recording goes on.
//
// GUI thread. Audio stays on the "speech-io" thread: the mixer hands its
// chunks to the audio pipe there; only reports (levels, activity, results)
// come over, queued, each carrying the generation of its session.
//
// Start and stop overlap safely: each start has an epoch and goes on after an
// await only while it is current and no stop came, else it lets go of what it
// made; a stop during a start waits for it, a stop during a stop returns the
// first one's result.
class MeetingRecorder : public QObject, public SharedInstance<MeetingRecorder>
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QDateTime> startedAt READ startedAt NOTIFY startedAtChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString liveLine READ liveLine NOTIFY liveLineChanged)
    Q_PROPERTY(double audioLevel READ audioLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(bool isScreenRecording READ isScreenRecording NOTIFY isScreenRecordingChanged)
    Q_PROPERTY(std::optional<QDateTime> lastSpeechAt READ lastSpeechAt NOTIFY lastSpeechAtChanged)
    Q_PROPERTY(
        std::optional<QDateTime> untranscribedVoiceAt READ untranscribedVoiceAt NOTIFY untranscribedVoiceAtChanged)
    Q_PROPERTY(std::optional<QDateTime> silenceAcknowledgedAt READ silenceAcknowledgedAt WRITE setSilenceAcknowledgedAt
                   NOTIFY silenceAcknowledgedAtChanged)

public:
    // Where the recorder stands. Equal when the cases are equal and, for
    // Failed, the messages too.
    class Phase
    {
    public:
        enum Kind {
            Idle,
            Starting,
            Recording,
            Stopping,
            Failed,
        };

        Phase() = default;
        Phase(Kind kind)
            : m_kind(kind)
        {
        }
        static Phase failed(QString message);

        Kind kind() const { return m_kind; }
        // Empty unless the phase is Failed.
        const QString& message() const { return m_message; }
        // Starting, recording or stopping: the tray shows it, and quitting waits for it.
        bool isBusy() const;

        friend bool operator==(const Phase&, const Phase&) = default;

    private:
        Kind m_kind = Idle;
        QString m_message;
    };

    // How often voice heard while no session listens is noted, at most.
    static constexpr std::chrono::seconds untranscribedVoiceStep {1};
    // A failed start reads failed this long before idle; its prompt stays this long.
    static constexpr std::chrono::milliseconds failedPhaseTime {500};
    static constexpr double failurePromptSeconds = 8;
    // The live line: so many characters of final text, then so many of the line shown.
    static constexpr qsizetype liveFinalCharacters = 160;
    static constexpr qsizetype liveLineCharacters = 110;
    // The timeline's room at a start: three minutes of 20-ms slots.
    static constexpr qsizetype timelineReserve = 9000;
    static constexpr qint64 chunkMilliseconds = 20;

    // Makes the movie recorder that writes to a path.
    using ScreenRecorderFactory = std::function<std::unique_ptr<ScreenRecorder>(const QString& path)>;

    struct Dependencies
    {
        SettingsStore& settings;
        DictationPipeline& pipeline;
        // Lives on the pipeline's "speech-io" thread, or on the GUI thread in tests.
        MeetingAudioPipe& pipe;
        MeetingStore& store;
        MeetingPromptController& prompt;
        MeetingBadgeController& badge;
        const Clock& clock;
        Scheduler& scheduler;
        ScreenRecorderFactory makeScreenRecorder;
        // Opens the review of a stored meeting.
        std::function<void(const QUuid&)> openReview;
        // Plays one of the product's sounds by name.
        std::function<void(QStringView)> playSound;
        // Reports recorded seconds to the meeting-notes service; not awaited.
        std::function<void(double seconds)> reportUsage;
        // Whether notes can be asked for now, and asking for them; not awaited.
        std::function<bool()> notesAvailable;
        std::function<void(const QUuid&)> requestNotes;
    };

    explicit MeetingRecorder(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingRecorder() override;

    const Phase& phase() const { return m_phase; }
    // The start of the current recording; none while none runs.
    const std::optional<QDateTime>& startedAt() const { return m_startedAt; }
    // The current or last recording's title; "Meeting" before the first.
    const QString& title() const { return m_title; }
    // One line of live transcript, or what happens to the transcription.
    const QString& liveLine() const { return m_liveLine; }
    // The microphone's smoothed level, 0 to 1.
    double audioLevel() const { return m_audioLevel; }
    // A movie of the screen is being written.
    bool isScreenRecording() const { return m_isScreenRecording; }
    // When the last final words arrived; none since the recording started.
    const std::optional<QDateTime>& lastSpeechAt() const { return m_lastSpeechAt; }
    // When the mixer last heard a voice, on either side, while no speech
    // session listened (reconnecting or paused): the meeting was not silent
    // although no words came. None since the recording started.
    const std::optional<QDateTime>& untranscribedVoiceAt() const { return m_untranscribedVoiceAt; }
    // When the user chose to keep recording after a silence; cleared by every
    // start and stop. The meeting detector writes it.
    const std::optional<QDateTime>& silenceAcknowledgedAt() const { return m_silenceAcknowledgedAt; }
    void setSilenceAcknowledgedAt(std::optional<QDateTime> acknowledgedAt);
    // Seconds since the start; 0 while nothing records.
    double elapsed() const;
    // Which side dominated each 20 ms of the current or last recording: 0
    // neither, 1 the microphone, 2 the call.
    const std::vector<std::uint8_t>& sourceTimeline() const { return m_sourceTimeline; }

    // Begins a recording when the recorder is idle or failed; failures show in
    // the phase and a prompt. The tray menu passes no title, the source
    // "manual" and no calendar meeting.
    virtual QCoro::Task<> start(std::optional<QString> title, QString source, std::optional<QString> calendarMeetingID);
    // Ends the recording and returns the stored record; none when nothing
    // recorded or nothing was kept. Never throws.
    virtual QCoro::Task<std::optional<MeetingRecord>> stop();

    // One line of live transcript from a session's final and live text.
    static QString liveLineFor(const QString& finalText, const QString& liveText);

signals:
    // Each on every assignment of its property.
    void phaseChanged();
    void startedAtChanged();
    void titleChanged();
    void liveLineChanged();
    void audioLevelChanged();
    void isScreenRecordingChanged();
    void lastSpeechAtChanged();
    void untranscribedVoiceAtChanged();
    void silenceAcknowledgedAtChanged();
    // A start came to its end, whatever the outcome; a stop did.
    void startSettled();
    void stopSettled();

protected:
    // For stand-ins that replace start() and stop(): no parts of their own.
    explicit MeetingRecorder(QObject* parent = nullptr);

    void setPhase(Phase phase);
    void setStartedAt(std::optional<QDateTime> startedAt);
    void setTitle(QString title);
    void setLiveLine(QString liveLine);
    void setAudioLevel(double level);
    void setIsScreenRecording(bool recording);
    void setLastSpeechAt(std::optional<QDateTime> lastSpeechAt);
    void setUntranscribedVoiceAt(std::optional<QDateTime> voiceAt);

private:
    // Whether the start of `epoch` may go on after an await.
    bool isCurrentStart(quint64 epoch) const;
    // The speech session, opened for the recording of `epoch`: false when that
    // recording is over (a session opened meanwhile is cancelled at once).
    // Throws when no session can be had.
    QCoro::Task<bool> openSpeechSession(quint64 epoch);
    // The credential for a session of `epoch`; none when a stop came first:
    // the token endpoint may take a minute, and a stop (a quit) does not wait.
    QCoro::Task<std::optional<SonioxTemporaryCredential>> mintUnlessStopped(quint64 epoch);
    SonioxRealtimeClient::Callbacks sessionCallbacks(quint64 generation, MeetingAudioPipe::FirstChunk firstChunk);
    void handleUpdate(const QString& finalText, const QString& liveText, quint64 generation);
    void handleFinalTokens(const QList<SonioxResult::Token>& tokens, qint64 offsetMs, quint64 generation);
    QCoro::Task<> handleSessionLoss(quint64 generation);
    QCoro::Task<> reconnect(quint64 epoch);
    void noteActivity(qint64 index, std::optional<RealtimeAudioMixer::Source> dominant);
    void noteLevel(double level);

    // A start that a stop overtook lets go of what it made.
    // After a step of a start: lets the start go when a stop came since or the
    // step failed; true when it goes on.
    QCoro::Task<bool> startGoesOn(quint64 epoch, std::optional<QString> failure);
    QCoro::Task<> abandonStart();
    QCoro::Task<> failStart(QString message);
    QCoro::Task<> teardown();
    QCoro::Task<std::optional<MeetingRecord>> stopRecording();
    // The record of the recording that just ended, made of what it heard.
    MeetingRecord finishedRecord(const QDateTime& startedAt, const std::optional<QString>& movie);
    // Books the usage and plays the end sound; a record with words or a movie
    // is stored, reviewed and, when wanted, analysed: that record, else none.
    std::optional<MeetingRecord> keep(const MeetingRecord& record);
    void reset();

    std::unique_ptr<Dependencies> m_parts;

    Phase m_phase;
    std::optional<QDateTime> m_startedAt;
    QString m_title;
    QString m_liveLine;
    double m_audioLevel = 0;
    bool m_isScreenRecording = false;
    std::optional<QDateTime> m_lastSpeechAt;
    std::optional<QDateTime> m_untranscribedVoiceAt;
    std::optional<QDateTime> m_silenceAcknowledgedAt;

    std::shared_ptr<MeetingAudioInputs> m_audio;
    std::shared_ptr<DictationSpeechClient> m_speechClient;
    // A session still connecting.
    std::shared_ptr<DictationSpeechClient> m_pendingClient;
    std::shared_ptr<ScreenRecorder> m_screenRecorder;

    MeetingTranscript m_transcript;
    std::vector<std::uint8_t> m_sourceTimeline;
    quint64 m_sessionGeneration = 0;
    QString m_source;
    std::optional<QString> m_calendarMeetingID;

    // One per start and per stop: work of an older epoch lets go of what it made.
    quint64 m_epoch = 0;
    bool m_stopRequested = false;
    // A session lost while starting, to be reopened once recording.
    bool m_lostWhileStarting = false;
    // The outcome of the last stop, for a stop that came while it ran.
    std::optional<MeetingRecord> m_lastStopResult;
    // The steps of a start a stop does not wait for.
    AbandonableSteps m_startSteps;
    // Reopens a lost session while the recording runs.
    SessionReconnect m_reconnect;
    std::unique_ptr<ScheduledTask> m_failedPhaseEnd;
};

Q_DECLARE_METATYPE(MeetingRecorder::Phase)
