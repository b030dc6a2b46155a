#pragma once

#include "app/FirstWindow.h"
#include "app/LaunchArguments.h"
#include "app/StatusMenuModel.h"
#include "core/ShortcutConfiguration.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccessibilityTrust;
class AppUpdater;
class GlobalHotKey;
class HistoryStore;
class HotKeyGrabber;
class MeetingRecorder;
class QWidget;
class RunningInstances;
class ScheduledTask;
class Scheduler;
class SettingsRouter;
class SettingsStore;
class StartupServices;
class UserDefaults;

// The application's side of the process: the start-up sequence (one instance,
// the services, the global shortcut, the first window), the shortcut kept
// registered as the setting changes, the windows the tray menu opens, and the
// one way out, which waits for a meeting recording to stop. Main thread only.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        RunningInstances& instances;
        StartupServices& startup;
        SettingsStore& settings;
        const UserDefaults& defaults;
        HotKeyGrabber& hotKeys;
        const AccessibilityTrust& accessibility;
        MeetingRecorder& recorder;
        SettingsRouter& router;
        HistoryStore& history;
        AppUpdater& updater;
        Scheduler& scheduler;
        // The windows of their controllers, made on first use; null when there is none.
        std::function<QWidget*()> settingsWindow;
        std::function<QWidget*()> onboardingWindow;
        std::function<QWidget*()> historyWindow;
        // Starts or stops a dictation; what the shortcut does.
        std::function<void()> toggleDictation;
        // A URL of the app's scheme that reached this instance.
        std::function<void(const QUrl&)> openCallbackUrl;
        // Ends the event loop; called once, when the app really goes.
        std::function<void()> quit;
        // Runs one of the tray menu's actions, as choosing its item does; asked
        // by the desktop entry's actions. Called once start-up has run.
        std::function<void(StatusMenuModel::Action)> performMenuAction;
        // Whether the desktop shows a tray now; none counts as one that does.
        // trayChanged() tells when the answer may have changed.
        std::function<bool()> trayAvailable;
    };

    enum class Launch {
        // This is the running instance now.
        Continued,
        // A relaunch: the running instance was asked to quit; start-up follows
        // once it has given the claim up.
        Replacing,
        // Another instance runs and is being told; this one goes once it has
        // been (or a quit was asked for before start-up).
        HandedOver,
    };

    static constexpr std::chrono::milliseconds firstWindowDelay {200};
    // How long a hidden start gives a tray that is not there yet (a panel that
    // starts with the session) before it opens the settings window instead;
    // the wait ends as soon as the tray appears.
    static constexpr std::chrono::milliseconds trayWait {3000};
    // How long a relaunch waits for the running instance to go. One still there
    // by then (its quit waits for a meeting recording, or it hangs) stays the
    // instance: the relaunch hands over to it.
    static constexpr std::chrono::milliseconds relaunchWait {10000};
    // How often a start whose requests found no instance tries to become it.
    static constexpr int handOverAttempts = 3;
    // The user-defaults Boolean that starts the caret probe like "--probe-caret".
    static const QString probeCaretKey;

    explicit AppDelegate(Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence; runs once, from the event loop.
    Launch applicationDidFinishLaunching(const LaunchArguments& arguments);

    // The one way out, for the menu's quit item, the session's signals and
    // other instances: waits for a busy meeting recorder to stop, then quits.
    // A request while a quit is already under way changes nothing.
    void requestTerminate();
    // The user opened the app again (a second launch): the settings window.
    void reopen();
    // Brings the app's visible windows to the front.
    void activate();

    // The tray menu's windows.
    void showSettingsWindow();
    void showMeetingsSettings();
    void showHistoryWindow();
    void showOnboardingWindow();
    void checkForUpdates();

    // The tray came or went (or whether there is one became known): a hidden
    // start that waits for one goes on as soon as it is there.
    void trayChanged();

    // Whether a global shortcut is registered now.
    bool hasHotKey() const { return m_hotKey != nullptr; }
    bool isTerminating() const { return m_terminating; }

signals:
    // Start-up has run: this process is the instance.
    void started();
    // A short notice for the user, shown as a tray message.
    void trayMessage(const QString& text);
    // The quit is decided: the shortcut is given back and the instance has
    // left the bus; `quit` follows at once.
    void terminating();

private:
    void startUp(const LaunchArguments& arguments);
    QCoro::Task<> handOver(LaunchArguments arguments);
    void replaceInstance(const LaunchArguments& arguments);
    void takeOverFromReleasedInstance();
    void registerHotKey(const ShortcutConfiguration& configuration);
    // The first registration of this instance, which may take the desktop's
    // fallback chord in place of the default.
    void registerHotKeyAtStart();
    void showFirstWindow();
    void performMenuAction(StatusMenuModel::Action action);
    bool isTrayAvailable() const;
    void showCentred(QWidget* window);
    QCoro::Task<> terminateAfterRecording();
    void terminateNow();

    Services m_services;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    bool m_observingShortcut = false;
    // A relaunch waiting for the running instance to go, and the bound of that wait.
    std::optional<LaunchArguments> m_replacingLaunch;
    std::unique_ptr<ScheduledTask> m_releaseWait;
    std::unique_ptr<ScheduledTask> m_firstWindow;
    // This start came with one of the menu's actions: no window of its own but onboarding.
    bool m_launchedForAction = false;
    // Whether the tray was looked for again, and whether it was still missing then.
    bool m_trayLookedForAgain = false;
    bool m_waitingForTray = false;
    bool m_noTray = false;
    bool m_quitDeferred = false;
    bool m_terminating = false;
};
