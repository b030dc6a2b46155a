#include "app/AppDelegate.h"

#include "app/AppUpdater.h"
#include "app/StartupServices.h"
#include "app/TrayTexts.h"
#include "core/HistoryStore.h"
#include "core/SettingsStore.h"
#include "meetings/MeetingRecorder.h"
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
#include <QScreen>
#include <QWidget>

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
    connect(&instances, &RunningInstances::instanceEnded, this, &AppDelegate::instanceEnded);
}

AppDelegate::~AppDelegate() = default;

AppDelegate::Launch AppDelegate::applicationDidFinishLaunching(const LaunchArguments& arguments)
{
    // 1. One instance. A relaunch replaces the running ones; any other launch
    // hands over to the one already running.
    const QStringList others = m_services.instances.others();
    if (arguments.relaunch) {
        for (const QString& instance : others) {
            m_awaitedInstances.insert(instance);
            m_services.instances.terminate(instance);
        }
    } else if (!others.isEmpty()) {
        const QString& running = others.first();
        if (arguments.callbackUrl) {
            // The browser's return from a sign-in belongs to the instance that started it.
            m_services.instances.openUrl(running, *arguments.callbackUrl);
            m_services.instances.activate(running);
        } else {
            // Opening the app again from the desktop is the user asking to see it.
            m_services.instances.activate(running);
            m_services.instances.reopen(running);
        }
        requestTerminate();
        return Launch::HandedOver;
    }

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

    // 10. Chosen now, shown a moment later.
    const SettingsStore& settings = m_services.settings;
    const FirstWindow first = chooseFirstWindow(
        DefaultsReading::boolReading(m_services.defaults.object(OnboardingWindowController::completedKey)),
        settings.hasMasterKey(), settings.tokenEndpoint(), settings.startHidden());
    if (first != FirstWindow::None) {
        m_firstWindow = m_services.scheduler.singleShot(firstWindowDelay, [this, first] {
            if (first == FirstWindow::Onboarding)
                showOnboardingWindow();
            else
                showSettingsWindow();
        });
    }
    return Launch::Continued;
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
    // A choice of the user's is never replaced; and an instance being replaced
    // may still hold the default, so that waits until it has gone.
    if (m_hotKey || m_terminating || !m_awaitedInstances.isEmpty() || m_services.settings.isShortcutStored())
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

void AppDelegate::instanceEnded(const QString& instance)
{
    if (!m_awaitedInstances.remove(instance) || !m_awaitedInstances.isEmpty())
        return;
    // X11 grabs are exclusive: the instance this one replaced may have held the
    // shortcut when it was registered.
    if (!m_hotKey && !m_terminating)
        registerHotKeyAtStart();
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
    window->show();
    window->raise();
    window->activateWindow();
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

void AppDelegate::showCentred(QWidget* window)
{
    if (!window)
        return;
    if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}
