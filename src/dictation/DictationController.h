#pragma once

#include "core/DictationStatus.h"
#include "dictation/DurableTranscriptBuffer.h"
#include "overlay/OverlayModel.h"
#include "platform/CancellationToken.h"
#include "platform/Scheduler.h"
#include "platform/SharedInstance.h"
#include "speech/SonioxRealtimeClient.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AccessibilityTrust;
class AudioCapture;
class CaretGlowController;
class Clipboard;
class Clock;
class DictationAudioMixer;
class DictationPipeline;
class DictationSpeechClient;
class Haptics;
class HistoryStore;
class InteractiveLiveInsertionSession;
class MusicDucking;
class NotchPanelController;
class ProductSound;
class SettingsStore;
class SystemAudioCapture;
class TargetApplicationTracker;
class TextInsertionService;

// Turns one press of the shortcut into one dictation: connects to the speech
// service, captures the microphone (and system audio), shows the transcript in
// the recording panel, types the committed words into the application the user
// was in, and at the stop delivers the rest, counts it and keeps it in the
// history. GUI thread only; audio never passes through it.
//
// Every dictation has a generation, new at each start() and cancel(). Every
// report of a dictation's client and captures carries it and is dropped on
// arrival when it no longer matches, so nothing of an earlier dictation reaches
// a later one.
class DictationController final : public QObject, public SharedInstance<DictationController>
{
    Q_OBJECT
    Q_PROPERTY(DictationStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString trialTranscript READ trialTranscript NOTIFY trialTranscriptChanged)
    Q_PROPERTY(bool isOnboardingTrial READ isOnboardingTrial NOTIFY isOnboardingTrialChanged)

public:
    struct Dependencies
    {
        SettingsStore& settings;
        HistoryStore& history;
        MusicDucking& music;
        ProductSound& sounds;
        Haptics& haptics;
        AccessibilityTrust& accessibility;
        TextInsertionService& insertion;
        TargetApplicationTracker& tracker;
        Clipboard& clipboard;
        CaretGlowController& caretGlow;
        DictationPipeline& pipeline;
        const Clock& clock;
        Scheduler& scheduler;
        // Builds the recording panel for the model, once, when it is first shown.
        std::function<std::unique_ptr<NotchPanelController>(OverlayModel&)> makePanel;
    };

    // How long after each ending the panel is hidden and the overlay reset.
    static constexpr std::chrono::milliseconds deliveredReset {1000};
    static constexpr std::chrono::milliseconds insertionFailedHide {2400};
    static constexpr std::chrono::milliseconds insertionFailedReset {2600};
    static constexpr std::chrono::milliseconds failureHide {2800};
    static constexpr std::chrono::milliseconds failureReset {3000};
    static constexpr std::chrono::milliseconds cancelReset {250};
    static constexpr std::chrono::milliseconds dismissReset {200};
    // Each level report keeps at least this share of the level shown before.
    static constexpr double levelDecay = 0.72;

    explicit DictationController(Dependencies dependencies, QObject* parent = nullptr);
    ~DictationController() override;

    const DictationStatus& status() const { return m_status; }
    // The try-out's text as it grows, and its final text once it ended.
    const QString& trialTranscript() const { return m_trialTranscript; }
    // Whether the dictation under way is onboarding's try-out: from its start
    // until it is stopped, cancelled or fails.
    bool isOnboardingTrial() const { return m_isOnboardingTrial; }
    // The recording panel's model, made with the controller and never replaced.
    OverlayModel& overlay() { return m_overlay; }

    // The shortcut's and the menu's entry: stops an active dictation, starts one otherwise.
    QCoro::Task<> toggle();
    // Starts a dictation unless one is active or a stop is still delivering.
    // Failures end in the failed status; nothing is thrown.
    QCoro::Task<> start();
    // Ends the running dictation: drains the speech service, then counts, keeps
    // and delivers the text. A second stop while one runs returns at once.
    QCoro::Task<> stop();
    // Ends whatever runs without keeping anything, also a stop under way;
    // nothing waits, so it returns at once.
    void cancel();

    // Onboarding's try-out: the microphone only, nothing typed, no glow and no
    // history; its text goes to the clipboard and trialTranscript.
    QCoro::Task<> startOnboardingTrial();
    // Stops the try-out; does nothing during a normal dictation.
    QCoro::Task<> stopOnboardingTrial();

    // The recording panel's actions: start again after the user picked another
    // microphone, close the panel, copy what it shows.
    QCoro::Task<> retryWithSelectedMicrophone();
    void dismissOverlay();
    bool copyCurrentTranscript();

signals:
    void statusChanged();
    void trialTranscriptChanged();
    void isOnboardingTrialChanged();

private:
    using Duration = std::chrono::milliseconds;

    NotchPanelController& panel();
    void setStatus(const DictationStatus& status);
    void setTrialTranscript(const QString& text);
    void setOnboardingTrial(bool trial);

    // Whether the start of `generation` may go on after an await.
    bool isCurrentStart(quint64 generation) const;
    // A start that lost to a stop, cancel or failure lets go of what it made.
    void abandonStart(quint64 generation, const std::shared_ptr<DictationSpeechClient>& client,
                      const std::shared_ptr<SystemAudioCapture>& systemAudio,
                      const std::shared_ptr<AudioCapture>& microphone);
    // The reports of the dictation of `generation`, brought to the GUI thread.
    SonioxRealtimeClient::Callbacks clientCallbacks(quint64 generation);
    std::function<void(double level)> levelHandler(quint64 generation);

    void handleTranscript(const QString& finalText, const QString& liveText);
    void showLevel(double level);
    // Ends the dictation in the failed status. Words that had arrived are kept,
    // on the clipboard and in the history, and the message says they were copied.
    void fail(const QString& message);
    // Keeps what a failing dictation heard; whether there was anything to keep.
    bool keepSpokenText();
    void keepInHistory(const QString& finalText);
    void reset(Duration after);
    // Stops the captures and closes the connection of the running dictation.
    void releaseAudioAndConnection();

    QCoro::Task<> deliver(QString finalText, quint64 generation);
    void endDelivered(const QString& finalText);
    void endTrial(const QString& finalText);
    void endFailedInsertion(const QString& finalText, const QString& reason);
    bool copyToPasteboard(const QString& transcript);

    SettingsStore& m_settings;
    HistoryStore& m_history;
    MusicDucking& m_music;
    ProductSound& m_sounds;
    Haptics& m_haptics;
    AccessibilityTrust& m_accessibility;
    TextInsertionService& m_insertion;
    TargetApplicationTracker& m_tracker;
    Clipboard& m_clipboard;
    CaretGlowController& m_caretGlow;
    DictationPipeline& m_pipeline;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    std::function<std::unique_ptr<NotchPanelController>(OverlayModel&)> m_makePanel;

    DictationStatus m_status;
    QString m_trialTranscript;
    OverlayModel m_overlay;
    std::unique_ptr<NotchPanelController> m_panel;

    // The running dictation's parts.
    std::shared_ptr<AudioCapture> m_audioCapture;
    std::shared_ptr<SystemAudioCapture> m_systemAudioCapture;
    std::shared_ptr<DictationAudioMixer> m_audioMixer;
    std::shared_ptr<DictationSpeechClient> m_speechClient;
    std::shared_ptr<InteractiveLiveInsertionSession> m_liveInsertionSession;

    bool m_isOnboardingTrial = false;
    DurableTranscriptBuffer m_durableTranscript;
    QString m_lastSpokenSignature;
    // Monotonic time when the dictation began listening.
    std::optional<std::chrono::nanoseconds> m_sessionStartedAt;

    quint64 m_generation = 0;
    // The generation whose failure kept what had been said.
    std::optional<quint64> m_keptGeneration;
    // The generation whose stop runs, until it ends or a cancel ends it.
    std::optional<quint64> m_stopGeneration;
    // What the running stop delivers through; a cancel stops it too.
    std::shared_ptr<InteractiveLiveInsertionSession> m_stopSession;
    CancellationToken m_stopCancellation;

    // Hides and resets are never cancelled; they go with the controller.
    std::vector<std::unique_ptr<ScheduledTask>> m_resets;
};
