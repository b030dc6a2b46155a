#pragma once

#include "app/AppDelegate.h"
#include "app/SetupFinishedNotice.h"
#include "app/StartupServices.h"
#include "app/StatusMenuModel.h"
#include "app/TrayMenuPresenter.h"
#include "app/TrayMessages.h"
#include "app/TrayPresence.h"
#include "app/TrayTexts.h"
#include "audio/SpeechIoThread.h"
#include "core/AppInfo.h"
#include "core/AppUpdater.h"
#include "core/HistoryStore.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "core/TamsoAccountStore.h"
#include "core/TamsoInstallationIdentity.h"
#include "design/FlagImageCache.h"
#include "dictation/DictationController.h"
#include "dictation/MusicDucking.h"
#include "dictation/ProductSound.h"
#include "dictation/SonioxDictationPipeline.h"
#include "history/HistoryWindowController.h"
#include "insertion/InsertionProbe.h"
#include "insertion/ProbeLog.h"
#include "insertion/TargetApplicationTracker.h"
#include "insertion/TextInsertionService.h"
#include "meetings/IcuDateFormatter.h"
#include "meetings/MeetingStore.h"
#include "meetings/capture/MeetingAudioPipe.h"
#include "meetings/capture/MeetingBadgeController.h"
#include "meetings/capture/MeetingRecorder.h"
#include "meetings/detection/AppointmentsSync.h"
#include "meetings/detection/CalendarWatch.h"
#include "meetings/detection/MeetingDetector.h"
#include "meetings/detection/MeetingWindowScanner.h"
#include "meetings/notes/MeetingIntelligence.h"
#include "meetings/notes/MeetingUsage.h"
#include "meetings/notes/VoiceMeetingsAPI.h"
#include "meetings/prompt/MeetingPromptController.h"
#include "meetings/review/MeetingReviewWindowController.h"
#include "onboarding/OnboardingWindowController.h"
#include "overlay/CaretGlowController.h"
#include "overlay/CaretLocator.h"
#include "overlay/CaretProbe.h"
#include "platform/AppPaths.h"
#include "platform/linux/atspi/AtspiAccessibilityReader.h"
#include "platform/linux/atspi/AtspiFocusedElement.h"
#include "platform/linux/dbus/DBusRunningInstances.h"
#include "platform/linux/dbus/FreedesktopNotifications.h"
#include "platform/linux/dbus/MprisMediaPlayers.h"
#include "platform/linux/desktop/GioSystemSettings.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/desktop/NoHaptics.h"
#include "platform/linux/desktop/QtClipboard.h"
#include "platform/linux/desktop/QtMultimediaSoundOutput.h"
#include "platform/linux/desktop/QtPointerState.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/QtScreenLayout.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/desktop/TerminationSignals.h"
#include "platform/linux/desktop/XdgAutostartLoginItems.h"
#include "platform/linux/desktop/XdgOpenLauncher.h"
#include "platform/linux/desktop/XdgOpenWebAuthSession.h"
#include "platform/linux/eds/EdsCalendarEvents.h"
#include "platform/linux/pulse/GrantedMicrophonePermission.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseMicrophoneActivity.h"
#include "platform/linux/secret/LibsecretSecretStore.h"
#include "platform/linux/x11/X11AccessibilityTrust.h"
#include "platform/linux/x11/X11ApplicationWindows.h"
#include "platform/linux/x11/X11CompositingManager.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "platform/linux/x11/X11KeySynth.h"
#include "platform/linux/x11/X11NativeInputTranslator.h"
#include "platform/linux/x11/X11WindowSystem.h"
#include "platform/linux/x11/XkbKeyboardLayout.h"
#include "settings/SettingsRouter.h"
#include "settings/SettingsWindowController.h"
#include "shortcut/ShortcutRecorder.h"

#include <QNetworkAccessManager>
#include <QStringList>

#include <memory>

// The composition root: every real backend and service of the app, built once
// in main() and wired here, each registered as the shared instance of its type.
// Members are built in the order they are declared and torn down in reverse,
// so every service outlives those that use it.
class AppServices final : public StartupServices
{
public:
    explicit AppServices(AppInfo info = AppInfo::standard());
    ~AppServices() override;

    Q_DISABLE_COPY_MOVE(AppServices)

    // Runs the start-up sequence; once this process is the instance, puts up
    // the tray. `arguments` without the program name.
    AppDelegate::Launch launch(const QStringList& arguments);

    AppDelegate& delegate() { return m_delegate; }
    // What the shortcut recorders of the settings window and onboarding are built with.
    ShortcutRecorder::Services shortcutRecorderServices();
    // Onboarding's restart: a new instance replaces this one.
    void relaunch();

    void registerFonts() override;
    void startCaretProbe() override;
    void preloadSounds() override;
    void createUpdater() override;
    void createTargetTracker() override;
    void startMeetingDetector() override;
    void startAppointmentsSync() override;

private:
    void toggleDictation();
    void cancelDictation();
    void createDictationController();
    std::unique_ptr<NotchPanelController> makeRecordingPanel(OverlayModel& model);
    void setUpTray();
    std::optional<qint32> targetProcessId();

    // First: a request to stop that comes while the rest is being built takes
    // the app's own way out once the event loop runs, instead of killing it.
    TerminationSignals m_terminationSignals;

    const AppInfo m_info;
    const QString m_resources;
    const AppPaths m_paths;
    SystemClock m_clock;
    QtScheduler m_scheduler;
    JsonFileUserDefaults m_defaults;
    // Null without an X server: then no shortcut, no typing, no target.
    std::unique_ptr<X11Display> m_display;

    LibsecretSecretStore m_secrets;
    KeychainStore m_keychain;
    TamsoInstallationIdentity m_installation;
    XdgAutostartLoginItems m_loginItems;
    SettingsStore m_settings;
    HistoryStore m_history;
    MeetingStore m_meetings;
    XdgOpenWebAuthSession m_webAuth;
    TamsoAccountStore m_account;
    FlagImageCache m_flags;

    QNetworkAccessManager m_network;
    AppUpdater m_updater;
    QtMultimediaSoundOutput m_soundOutput;
    ProductSound m_sounds;
    MprisMediaPlayers m_mediaPlayers;
    MusicDucking m_music;

    X11AccessibilityTrust m_accessibility;
    X11WindowSystem m_windows;
    QtScreenLayout m_screens;
    QtPointerState m_pointer;
    X11CompositingManager m_compositor;
    X11HotKeyGrabber m_hotKeys;
    X11NativeInputTranslator m_shortcutInput;
    // Null without an X server: keys are then named by their codes.
    std::unique_ptr<XkbKeyboardLayout> m_keyboardLayout;
    std::unique_ptr<TargetApplicationTracker> m_tracker;
    InsertionProbe m_insertionProbe;
    ProbeLog m_probeLog;
    AtspiFocusedElement m_focus;
    X11KeySynth m_keys;
    QtClipboard m_clipboard;
    QtClipboard m_primarySelection {QClipboard::Selection};
    TextInsertionService m_insertion;
    NoHaptics m_haptics;
    AtspiAccessibilityReader m_caretReader;
    CaretLocator m_caretLocator {m_focus, m_caretReader};
    CaretGlowController m_caretGlow;
    CaretProbe m_caretProbe;

    // Goes after every owner of a speech actor (the controller's sessions).
    SpeechIoThread m_speechIo;
    std::shared_ptr<PulseConnection> m_pulse;
    PulseAudioSourceDirectory m_audioSources;
    PulseAudioCaptureBackend m_captureBackend;
    GrantedMicrophonePermission m_microphonePermission;
    SonioxDictationPipeline m_pipeline;

    SettingsRouter m_router;
    HistoryWindowController m_historyWindow;
    // The desktop's accessibility panel, which onboarding opens.
    GioSystemSettings m_systemSettings;
    OnboardingWindowController m_onboardingWindow;
    VoiceMeetingsAPI m_voiceMeetings;
    MeetingIntelligence m_meetingIntelligence;
    MeetingUsage m_meetingUsage;
    // Opens screen recordings in the user's video player.
    XdgOpenLauncher m_fileOpener;
    MeetingReviewWindowController m_reviewWindow;
    MeetingPromptController m_meetingPrompt;
    // On the "speech-io" thread, beside the mixers that feed it.
    ActorPtr<MeetingAudioPipe> m_meetingPipe;
    MeetingRecorder m_recorder;
    MeetingBadgeController m_meetingBadge;
    // Booked and calendar meetings' start times in the user's short time format.
    IcuDateFormatter m_appointmentTimes;
    AppointmentsSync m_appointmentsSync;
    X11ApplicationWindows m_applicationWindows;
    MeetingWindowScanner m_meetingWindows {m_applicationWindows, m_accessibility};
    PulseMicrophoneActivity m_microphoneActivity;
    EdsCalendarEvents m_calendarEvents;
    CalendarWatch m_calendarWatch {m_calendarEvents};
    MeetingDetector m_meetingDetector;
    // Recorded meetings' date lines in the user's locale, as history cards write theirs.
    IcuDateFormatter m_meetingDates;
    // After everything its pages listen to, so the window goes first.
    SettingsWindowController m_settingsWindow;

    DBusRunningInstances m_instances;
    AppDelegate m_delegate;
    // Made once start-up has created the target tracker it types for.
    std::unique_ptr<DictationController> m_controller;
    std::unique_ptr<StatusMenuModel> m_menu;
    TrayPresence m_trayPresence {QDBusConnection::sessionBus()};
    std::unique_ptr<TrayMenuPresenter> m_tray;
    // Where no tray shows the notices, the desktop's notification service does.
    FreedesktopNotifications m_notifications {TrayTexts::title.toString(), m_info.identifier};
    // Start-up's notices wait here until the tray exists.
    TrayMessages m_trayMessages {m_scheduler, m_trayPresence, &m_notifications};
    // Without a tray, what finishing onboarding tells about reaching the app.
    SetupFinishedNotice m_setupFinishedNotice {
        m_trayPresence, m_trayMessages, [this] {
            return m_delegate.hasHotKey() ? m_settings.shortcut().displayParts(m_keyboardLayout.get()) : QStringList();
        }};
};
