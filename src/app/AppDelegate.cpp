#include "app/AppDelegate.h"

#include "app/DesktopActions.h"
#include "app/StartupServices.h"
#include "app/TrayTexts.h"
#include "core/AppUpdater.h"
#include "core/HistoryStore.h"
#include "core/SettingsStore.h"
#include "design/WindowPlacement.h"
#include "meetings/capture/MeetingRecorder.h"
#include "onboarding/OnboardingWindowController.h"
#include "platform/AccessibilityTrust.h"
#include "platform/DefaultsReading.h"
#include "platform/RunningInstances.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsRouter.h"
#include "shortcut/GlobalHotKey.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;

const QString AppDelegate::probeCaretKey = u"probe.caret"_s;

namespace {

// Where the desktop holds the default Alt+Space (the window menu of most Linux
// window managers), Ctrl+Alt+Space is taken instead.
const ShortcutConfiguration controlOptionSpace {
    ShortcutTrigger::keyCombo(49, CarbonModifiers::Control | CarbonModifiers::Option)};

} // namespace

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    RunningInstances& instances = m_services.instances;
    connect(&instances, &RunningInstances::activateRequested, this, &AppDelegate::activate);
    connect(&instances, &RunningInstances::reopenRequested, this, &AppDelegate::reopen);
    connect(&instances, &RunningInstances::terminateRequested, this, &AppDelegate::requestTerminate);
    connect(&instances, &RunningInstances::openUrlRequested, this, [this](const QUrl& url) {
        if (m_services.openCallbackUrl)
            m_services.openCallbackUrl(url);
    });
    connect(&instances, &RunningInstances::actionRequested, this, [this](const QString& name) {
        if (const std::optional<StatusMenuModel::Action> action = DesktopActions::fromName(name))
            performMenuAction(*action);
    });
    connect(&instances, &RunningInstances::released, this, [this] {
        m_releaseWait.reset();
        takeOverFromReleasedInstance();
    });
}

AppDelegate::~AppDelegate() = default;

AppDelegate::Launch AppDelegate::applicationDidFinishLaunching(const LaunchArguments& arguments)
{
    // A quit asked for before the event loop ran (a signal while the services
    // were being built) is not undone by starting up.
    if (m_terminating)
        return Launch::HandedOver;

    // 1. One instance: the process that holds the claim. A relaunch replaces
    // the instance; any other start hands over to it. The instance itself
    // never hands over.
    if (m_services.instances.claim() == RunningInstances::Claim::Owned) {
        // The launcher's "Quit" with no app running: nothing to start.
        if (arguments.action == StatusMenuModel::Action::Quit) {
            requestTerminate();
            return Launch::HandedOver;
        }
        startUp(arguments);
        return Launch::Continued;
    }
    if (arguments.relaunch) {
        replaceInstance(arguments);
        return Launch::Replacing;
    }
    handOver(arguments);
    return Launch::HandedOver;
}

void AppDelegate::startUp(const LaunchArguments& arguments)
{
    // 2. A tray app on this desktop needs no activation policy.
    // 3.
    m_services.startup.registerFonts();
    // 4. The stored flag is read only when the argument is absent.
    if (arguments.probeCaret || DefaultsReading::boolReading(m_services.defaults.object(probeCaretKey)))
        m_services.startup.startCaretProbe();
    // 5. to 8.
    m_services.startup.preloadSounds();
    m_services.startup.createUpdater();
    m_services.startup.createTargetTracker();
    m_services.startup.startMeetingDetector();
    m_services.startup.startAppointmentsSync();

    // 9. Every later assignment registers again, also of an equal shortcut.
    registerHotKeyAtStart();
    if (!m_observingShortcut) {
        m_observingShortcut = true;
        connect(&m_services.settings, &SettingsStore::shortcutChanged, this,
                [this] { registerHotKey(m_services.settings.shortcut()); });
    }

    // A sign-in callback with no instance to take it: this one has no sign-in
    // pending either, so the account store drops it.
    if (arguments.callbackUrl && m_services.openCallbackUrl)
        m_services.openCallbackUrl(*arguments.callbackUrl);

    // 10. Shown a moment later. A start for one of the menu's actions shows
    // what that action opens instead, unless onboarding is still due.
    m_launchedForAction = arguments.action.has_value();
    m_firstWindow = m_services.scheduler.singleShot(firstWindowDelay, [this] { showFirstWindow(); });
    emit started();
    if (arguments.action)
        performMenuAction(*arguments.action);
}

void AppDelegate::performMenuAction(StatusMenuModel::Action action)
{
    if (m_terminating)
        return;
    if (action == StatusMenuModel::Action::Quit)
        requestTerminate();
    else if (m_services.performMenuAction)
        m_services.performMenuAction(action);
}

void AppDelegate::showFirstWindow()
{
    SettingsStore& settings = m_services.settings;
    if (m_terminating)
        return;
    const bool onboardingCompleted =
        DefaultsReading::boolReading(m_services.defaults.object(OnboardingWindowController::completedKey));

    // Hidden with no tray, nothing would show that the app runs, nor reach its
    // menu: the tray gets a few seconds to appear, then the window opens.
    if (onboardingCompleted && settings.startHidden() && !m_trayLookedForAgain && !isTrayAvailable()) {
        m_trayLookedForAgain = true;
        m_waitingForTray = true;
        m_firstWindow = m_services.scheduler.singleShot(trayWait, [this] {
            m_waitingForTray = false;
            m_noTray = !isTrayAvailable();
            showFirstWindow();
        });
        return;
    }
    const bool hidden = settings.startHidden() && !m_noTray;
    const auto choose = [&](bool hasMasterKey) {
        return chooseFirstWindow(onboardingCompleted, hasMasterKey, settings.tokenEndpoint(), hidden);
    };
    // The keychain's answer decides only whether a hidden start shows the
    // settings window for a missing master key: only then is it waited for.
    // Any window shown before it comes follows it in place.
    FirstWindow first = choose(settings.keychainChecked() ? settings.hasMasterKey() : true);
    if (!settings.keychainChecked() && first != choose(false)) {
        connect(&settings, &SettingsStore::keychainCheckedChanged, this, &AppDelegate::showFirstWindow,
                Qt::SingleShotConnection);
        return;
    }
    if (m_launchedForAction && first != FirstWindow::Onboarding)
        return;
    if (first == FirstWindow::Onboarding)
        showOnboardingWindow();
    else if (first == FirstWindow::Settings)
        showSettingsWindow();
}

QCoro::Task<> AppDelegate::handOver(LaunchArguments arguments)
{
    QPointer<AppDelegate> self(this);
    RunningInstances& instance = m_services.instances;
    for (int attempt = 1; attempt <= handOverAttempts; ++attempt) {
        bool delivered = false;
        if (arguments.action) {
            // The launcher's menu: the instance does the action, as its tray menu would.
            delivered = co_await instance.performAction(DesktopActions::name(*arguments.action));
        } else if (arguments.callbackUrl) {
            // The browser's return from a sign-in belongs to the instance that started it.
            delivered = co_await instance.openUrl(*arguments.callbackUrl);
            if (self && delivered && !m_terminating)
                co_await instance.activate();
        } else {
            // Opening the app again from the desktop is the user asking to see it.
            delivered = co_await instance.activate();
            if (self && delivered && !m_terminating)
                delivered = co_await instance.reopen();
        }
        if (!self || m_terminating)
            co_return;
        if (delivered)
            break;
        // The instance went before it had them: this start may be the instance now.
        if (instance.claim() == RunningInstances::Claim::Owned) {
            startUp(arguments);
            co_return;
        }
    }
    requestTerminate();
}

void AppDelegate::replaceInstance(const LaunchArguments& arguments)
{
    m_replacingLaunch = arguments;
    // Bounded: after the wait this start takes the claim if it is free, else hands over.
    m_releaseWait = m_services.scheduler.singleShot(relaunchWait, [this] { takeOverFromReleasedInstance(); });
    // It gives the shortcut back before it gives up the claim.
    m_services.instances.terminate();
}

void AppDelegate::takeOverFromReleasedInstance()
{
    if (!m_replacingLaunch || m_terminating)
        return;
    const LaunchArguments arguments = *std::exchange(m_replacingLaunch, std::nullopt);
    // Another start may have been quicker: then that one is the instance.
    if (m_services.instances.claim() == RunningInstances::Claim::Owned)
        startUp(arguments);
    else
        handOver(arguments);
}

void AppDelegate::registerHotKey(const ShortcutConfiguration& configuration)
{
    // The old registration ends first, so the same shortcut can be taken again.
    m_hotKey.reset();
    if (m_terminating)
        return;
    try {
        m_hotKey = std::make_unique<GlobalHotKey>(
            m_services.hotKeys, [this] { return m_services.accessibility.isProcessTrusted(); }, configuration,
            [this] {
                if (m_services.toggleDictation)
                    m_services.toggleDictation();
            });
        m_services.settings.setShortcutError(QString());
    } catch (const GlobalHotKeyError& error) {
        m_services.settings.setShortcutError(error.description());
    }
}

void AppDelegate::registerHotKeyAtStart()
{
    registerHotKey(m_services.settings.shortcut());
    // A choice of the user's is never replaced. An instance this one replaced
    // has given its shortcut back before start-up runs.
    if (m_hotKey || m_terminating || m_services.settings.isShortcutStored())
        return;
    registerHotKey(controlOptionSpace);
    if (m_hotKey) {
        m_services.settings.setShortcut(controlOptionSpace);
        emit trayMessage(TrayTexts::shortcutFallback.toString());
    } else {
        // The default stays, unregistered, with its error; the next start tries again.
        emit trayMessage(m_services.settings.shortcutError());
    }
}

void AppDelegate::requestTerminate()
{
    if (m_quitDeferred || m_terminating)
        return;
    if (m_services.recorder.phase().isBusy()) {
        m_quitDeferred = true;
        terminateAfterRecording();
        return;
    }
    // A running dictation does not hold quitting back.
    terminateNow();
}

QCoro::Task<> AppDelegate::terminateAfterRecording()
{
    QPointer<AppDelegate> self(this);
    // No time limit: the app goes when the recording has been stopped and kept.
    co_await m_services.recorder.stop();
    if (self)
        terminateNow();
}

void AppDelegate::terminateNow()
{
    if (m_terminating)
        return;
    m_terminating = true;
    m_firstWindow.reset();
    m_releaseWait.reset();
    // The shortcut is given back before this instance leaves the bus: a newer
    // instance waits for it to leave before it takes the shortcut.
    m_hotKey.reset();
    m_services.instances.withdraw();
    emit terminating();
    if (m_services.quit)
        m_services.quit();
}

void AppDelegate::reopen()
{
    showSettingsWindow();
}

void AppDelegate::activate()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    }
}

void AppDelegate::showSettingsWindow()
{
    showCentred(m_services.settingsWindow ? m_services.settingsWindow() : nullptr);
}

void AppDelegate::showMeetingsSettings()
{
    m_services.router.setTab(SettingsTab::Meetings);
    showSettingsWindow();
}

void AppDelegate::showHistoryWindow()
{
    QWidget* window = m_services.historyWindow ? m_services.historyWindow() : nullptr;
    if (!window)
        return;
    m_services.history.applyRetention();
    // Where the user left it: not centred.
    WindowPlacement::bringToFront(*window);
}

void AppDelegate::showOnboardingWindow()
{
    showCentred(m_services.onboardingWindow ? m_services.onboardingWindow() : nullptr);
}

void AppDelegate::checkForUpdates()
{
    m_services.router.setTab(SettingsTab::Account);
    showSettingsWindow();
    m_services.updater.checkInBackground();
}

void AppDelegate::trayChanged()
{
    if (!m_waitingForTray || m_terminating || !isTrayAvailable())
        return;
    m_waitingForTray = false;
    m_firstWindow.reset();
    showFirstWindow();
}

bool AppDelegate::isTrayAvailable() const
{
    return !m_services.trayAvailable || m_services.trayAvailable();
}

void AppDelegate::showCentred(QWidget* window)
{
    if (!window)
        return;
    WindowPlacement::centre(*window);
    WindowPlacement::bringToFront(*window);
}
