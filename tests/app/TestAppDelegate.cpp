/*
 * Runs the application delegate on fakes and checks start-up, the hand-over to a running instance,
 * the first window, the dictation shortcut, quitting and the menu's windows. Shell owns the fakes:
 * a test stores defaults and secrets, calls build(), then launch(), and moves time on with the
 * virtual clock. Start-up's services and the shortcut grabber write to one shared log, which shows
 * their order, while counters and lists in Shell collect what the delegate asks for through its
 * callbacks. Argument parsing, the first window's table and the relauncher are tested directly,
 * without a Shell.
 */
#include "FakeMeetingRecorder.h"
#include "TestMain.h"
#include "app/AppDelegate.h"
#include "app/AppRelauncher.h"
#include "app/DesktopActions.h"
#include "app/FirstWindow.h"
#include "app/LaunchArguments.h"
#include "app/StartupServices.h"
#include "app/TrayTexts.h"
#include "core/AppUpdater.h"
#include "core/HistoryStore.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/ReferenceDate.h"
#include "core/SettingsStore.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/fake/FakeHotKeyGrabber.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeRunningInstances.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeSoftwareUpdater.h"
#include "platform/fake/InMemoryUserDefaults.h"
#include "platform/fake/VirtualClock.h"
#include "settings/SettingsRouter.h"
#include "shortcut/GlobalHotKeyError.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// QTest keeps its data columns by meta type; this declares FirstWindow to that system for the
// tables that expect a window.
Q_DECLARE_METATYPE(FirstWindow)

namespace {

// Start-up's services, each call written to the shared log.
class RecordingStartup final : public StartupServices
{
public:
    // Keeps a reference, not a copy, so the list must outlive this object. Shell declares its log
    // first for that reason.
    explicit RecordingStartup(QStringList& log)
        : m_log(log)
    {
    }

    void registerFonts() override { m_log << u"fonts"_s; }
    void startCaretProbe() override { m_log << u"probe"_s; }
    void preloadSounds() override { m_log << u"sounds"_s; }
    void createUpdater() override { m_log << u"updater"_s; }
    void createTargetTracker() override { m_log << u"tracker"_s; }
    void startMeetingDetector() override { m_log << u"detector"_s; }
    void startAppointmentsSync() override { m_log << u"appointments"_s; }

private:
    QStringList& m_log;
};

// The fake grabber, each request also written to the shared log.
class LoggingHotKeyGrabber final : public HotKeyGrabber
{
public:
    explicit LoggingHotKeyGrabber(QStringList& log)
        : m_log(log)
    {
    }

    // The entry is written before the fake decides, so a refused grab is logged too. The three
    // kinds of grab share the word "hotkey": the log tells when a grab was tried, and the fake's
    // requests() tells which one it was. The fake's result is passed on unchanged.
    Result grabKeyCombo(quint32 macKeyCode, quint32 carbonModifiers) override
    {
        m_log << u"hotkey"_s;
        return fake.grabKeyCombo(macKeyCode, carbonModifiers);
    }
    Result watchModifierKey(quint32 macKeyCode) override
    {
        m_log << u"hotkey"_s;
        return fake.watchModifierKey(macKeyCode);
    }
    Result grabMouseButton(int buttonNumber) override
    {
        m_log << u"hotkey"_s;
        return fake.grabMouseButton(buttonNumber);
    }

    // Public so that a test can refuse or hold grabs, fire the shortcut, and look at the requests
    // and the grabs still live.
    FakeHotKeyGrabber fake;

private:
    QStringList& m_log;
};

// User defaults in memory that remember which keys were read.
class ObservedDefaults final : public UserDefaults
{
public:
    // Notes the key before looking it up, so reading a key that holds nothing counts as a read as
    // well. caretProbe() needs this to tell a flag that was absent from one that was not asked
    // for.
    std::optional<DefaultsValue> object(const QString& key) const override
    {
        reads << key;
        return values.object(key);
    }
    void set(const QString& key, const DefaultsValue& value) override { values.set(key, value); }
    void remove(const QString& key) override { values.remove(key); }

    // A test that wants to see what ended up stored can ask this member directly, which adds
    // nothing to the reads.
    InMemoryUserDefaults values;
    // Mutable because object() is const and still has to record.
    mutable QStringList reads;
};

using Claim = RunningInstances::Claim;

// The complete log of a normal start. With the caret probe on, "probe" comes in after "fonts", so
// such a start does not equal this list. The single "hotkey" stands for one grab: a start that has
// to try a second shortcut logs two and does not match either.
const QStringList everyStep {u"fonts"_s,    u"sounds"_s,       u"updater"_s, u"tracker"_s,
                             u"detector"_s, u"appointments"_s, u"hotkey"_s};

// The delegate on fakes. Defaults and keychain are seeded before build().
struct Shell
{
    // The order of the members matters, as they are built from top to bottom and destroyed in
    // reverse. The log comes before the two fakes that refer to it, the secrets before the
    // keychain, and the delegate last, so that it goes before everything it was given.
    QStringList log;
    RecordingStartup startup {log};
    FakeRunningInstances instances;
    ObservedDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain {secrets};
    FakeLoginItems loginItems;
    // Null until build(), like the history and the delegate; a test that touches one of them
    // earlier dereferences a null pointer.
    std::unique_ptr<SettingsStore> settings;
    LoggingHotKeyGrabber hotKeys {log};
    FakeAccessibilityTrust accessibility;
    FakeMeetingRecorder recorder;
    SettingsRouter router;
    QTemporaryDir folder;
    VirtualClock clock;
    // The history store gets a callback that reads this member, not its value, so a test can
    // change the retention after build().
    HistoryRetention retention = HistoryRetention::Forever;
    std::unique_ptr<HistoryStore> history;
    AppUpdater updater;
    QWidget settingsWindow;
    QWidget onboardingWindow;
    QWidget historyWindow;
    // Whether the history window has been made.
    bool historyWindowExists = true;
    int toggles = 0;
    QList<QUrl> callbackUrls;
    int quits = 0;
    QStringList trayMessages;
    QList<StatusMenuModel::Action> menuActions;
    // The delegate reads this through a callback. Changing it notifies nobody: a test calls
    // trayChanged() as well, or lets the clock run to the point where the delegate looks again.
    bool trayAvailable = true;
    std::unique_ptr<AppDelegate> delegate;

    // A user who finished onboarding and configured a token endpoint.
    void seedConfiguredUser()
    {
        // The endpoint alone counts as speech access, without a master key. By the first window's
        // table this user gets the settings window on a plain start and no window on a hidden one.
        defaults.set(u"onboarding.completed.v1"_s, DefaultsValue(true));
        defaults.set(u"soniox.tokenEndpoint"_s, DefaultsValue(u"https://tokens.example/dictation-token"_s));
    }

    // A configured user's start with "app.startHidden" on, up to the first window's delay.
    void launchHidden(bool withTray)
    {
        seedConfiguredUser();
        defaults.set(u"app.startHidden"_s, DefaultsValue(true));
        trayAvailable = withTray;
        build();
        launch();
        // Stops exactly at the first window's delay, so that advancing by trayWait from here ends
        // exactly when the wait for a tray does.
        clock.advance(AppDelegate::firstWindowDelay);
    }

    // Call this once for each Shell, after the defaults and secrets are in place. A second call
    // would replace the settings store while the earlier delegate still refers to it. The
    // callbacks capture this, so a Shell must also stay where it was built.
    AppDelegate& build()
    {
        settings = std::make_unique<SettingsStore>(defaults, keychain, loginItems, QString(), [] {});
        history =
            std::make_unique<HistoryStore>(folder.filePath(u"history.json"_s), clock, [this] { return retention; });
        delegate = std::make_unique<AppDelegate>(AppDelegate::Services {
            .instances = instances,
            .startup = startup,
            .settings = *settings,
            .defaults = defaults,
            .hotKeys = hotKeys,
            .accessibility = accessibility,
            .recorder = recorder,
            .router = router,
            .history = *history,
            .updater = updater,
            .scheduler = clock,
            .settingsWindow = [this] { return &settingsWindow; },
            .onboardingWindow = [this] { return &onboardingWindow; },
            .historyWindow = [this] { return historyWindowExists ? &historyWindow : nullptr; },
            .toggleDictation = [this] { ++toggles; },
            .openCallbackUrl = [this](const QUrl& url) { callbackUrls << url; },
            .quit = [this] { ++quits; },
            .performMenuAction = [this](StatusMenuModel::Action action) { menuActions << action; },
            .trayAvailable = [this] { return trayAvailable; },
        });
        // Connected before launch(), because start-up itself sends a message when the default
        // shortcut is taken. There is no receiver object, so the connection lasts as long as the
        // delegate.
        QObject::connect(delegate.get(), &AppDelegate::trayMessage,
                         [this](const QString& text) { trayMessages << text; });
        return *delegate;
    }

    AppDelegate::Launch launch(const QStringList& arguments = {})
    {
        // The scheme given here is the one in the tests' callback URLs; parse() ignores a URL with
        // another scheme.
        return delegate->applicationDidFinishLaunching(LaunchArguments::parse(arguments, u"dedezuvezi"_s));
    }

    // Looks at the three windows that Shell owns. Qt also counts a minimised window as visible, so
    // this does not mean that the user can see one.
    bool anyWindowShown() const
    {
        return settingsWindow.isVisible() || onboardingWindow.isVisible() || historyWindow.isVisible();
    }
};

} // namespace

// Tests that need a delegate make their own Shell, so none depends on what another left behind.
// QTest runs the private slots in the order declared here; a slot whose name ends in _data fills
// the table for the test of the same name, which then runs once per row.
class TestAppDelegate : public QObject
{
    Q_OBJECT

private slots:
    void launchArguments_data();
    void launchArguments();

    void startsEveryServiceInOrder();
    void secondCopyHandsOverAndQuits_data();
    void secondCopyHandsOverAndQuits();
    void handOverFindsTheInstanceGone_data();
    void handOverFindsTheInstanceGone();
    void relaunchWaitsForTheInstanceToGo_data();
    void relaunchWaitsForTheInstanceToGo();
    void quitBeforeStartUpStands();
    void caretProbe_data();
    void caretProbe();
    void requestsFromOtherInstances();
    void launcherActionsReachTheInstance();
    void firstStartForAnAction_data();
    void firstStartForAnAction();
    void hiddenStartWithoutATray_data();
    void hiddenStartWithoutATray();
    void hiddenStartStopsWaitingAsTheTrayAppears();

    void firstWindowTable_data();
    void firstWindowTable();
    void firstWindowAfterTheDelay_data();
    void firstWindowAfterTheDelay();

    void hotKeyFiresTheToggle();
    void hotKeyFailureKeepsTheText();
    void everyShortcutAssignmentRegistersAgain();
    void defaultShortcutTakenByTheDesktop_data();
    void defaultShortcutTakenByTheDesktop();

    void quitWithoutRecordingIsImmediate_data();
    void quitWithoutRecordingIsImmediate();
    void quitWaitsForTheRecording();
    void repeatedQuitRequestsStopTheRecordingOnce();

    void menuWindows();
    void historyWindowShowsWhereItWasLeft_data();
    void historyWindowShowsWhereItWasLeft();
    void relauncherStartsTheProgramThenQuits();
    void relauncherOpensTheAppWhenItCannotStartIt();
};

// A row holds the raw arguments and the four values expected from parse(). An empty url or action
// stands for an absent one.
void TestAppDelegate::launchArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("relaunch");
    QTest::addColumn<bool>("probeCaret");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("action");

    QTest::newRow("none") << QStringList() << false << false << QString() << QString();
    QTest::newRow("both flags") << QStringList {u"--probe-caret"_s, u"--relaunch"_s} << true << true << QString()
                                << QString();
    QTest::newRow("callback") << QStringList {u"dedezuvezi://connect?token=t&email=a%40b.c"_s} << false << false
                              << u"dedezuvezi://connect?token=t&email=a%40b.c"_s << QString();
    // QUrl turns a scheme into lower case, so the capitals are accepted and the URL comes back in
    // small letters.
    QTest::newRow("scheme in capitals") << QStringList {u"DEDEZUVEZI://connect"_s} << false << false
                                        << u"dedezuvezi://connect"_s << QString();
    // Three near misses: a URL of another scheme, a flag's word without its dashes, and a flag
    // with one dash instead of two.
    QTest::newRow("other URLs and words are ignored")
        << QStringList {u"https://tamso.com/"_s, u"relaunch"_s, u"-probe-caret"_s} << false << false << QString()
        << QString();
    // The desktop entry's actions, each by its own name.
    for (const QString& name :
         {u"toggle-dictation"_s, u"record-meeting"_s, u"history"_s, u"settings"_s, u"setup-guide"_s, u"quit"_s})
        QTest::addRow("action %s", qPrintable(name))
            << QStringList {u"--action="_s + name} << false << false << QString() << name;
    QTest::newRow("the first action counts")
        << QStringList {u"--action=history"_s, u"--action=quit"_s} << false << false << QString() << u"history"_s;
    // Names must match exactly, so "Quit" is not "quit". "check-for-updates" is not one of the
    // names the desktop entry offers, and an empty or missing name selects nothing.
    QTest::newRow("unknown actions are ignored")
        << QStringList {u"--action=check-for-updates"_s, u"--action="_s, u"--action=Quit"_s, u"--action"_s} << false
        << false << QString() << QString();
}

void TestAppDelegate::launchArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, relaunch);
    QFETCH(bool, probeCaret);
    QFETCH(QString, url);
    QFETCH(QString, action);

    const LaunchArguments parsed = LaunchArguments::parse(arguments, u"dedezuvezi"_s);
    // The parsed action is turned back into its name, so the table can hold plain text and an
    // absent action compares as an empty string.
    QCOMPARE(parsed.action ? DesktopActions::name(*parsed.action) : QString(), action);
    QCOMPARE(parsed.relaunch, relaunch);
    QCOMPARE(parsed.probeCaret, probeCaret);
    QCOMPARE(parsed.callbackUrl.has_value(), !url.isEmpty());
    // A failed QCOMPARE returns from the test, so this point is reached only when the URL is
    // present or absent as the row expects. The check guards the dereference in the rows without
    // one.
    if (parsed.callbackUrl)
        QCOMPARE(parsed.callbackUrl->toString(), url);
}

// The plain case: the fake has no claim answers queued, which lets this start own the claim.
// "claim" is then the whole exchange with other instances, with nothing activated and nothing
// withdrawn.
void TestAppDelegate::startsEveryServiceInOrder()
{
    Shell shell;
    shell.seedConfiguredUser();
    shell.build();

    // The spy must be attached before launch(), as the signal is emitted during that call and is
    // counted right after it without running the event loop.
    QSignalSpy started(shell.delegate.get(), &AppDelegate::started);
    QCOMPARE(shell.launch(), AppDelegate::Launch::Continued);
    QCOMPARE(shell.log, everyStep);
    QCOMPARE(shell.instances.calls, QStringList {u"claim"_s});
    QCOMPARE(started.count(), 1);
    QVERIFY(shell.delegate->hasHotKey());
    QCOMPARE(shell.quits, 0);
}

// The calls column is the exact conversation with the running instance. It begins with the claim
// that fails and ends with "withdraw", and what lies between depends on the arguments.
void TestAppDelegate::secondCopyHandsOverAndQuits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("opened again") << QStringList()
                                  << QStringList {u"claim"_s, u"activate"_s, u"reopen"_s, u"withdraw"_s};
    // The URL is sent before the activation and takes the place of "reopen", so the instance is
    // not also asked to show its window for a sign-in.
    QTest::newRow("sign-in callback") << QStringList {u"dedezuvezi://connect?token=t"_s}
                                      << QStringList {u"claim"_s, u"openUrl dedezuvezi://connect?token=t"_s,
                                                      u"activate"_s, u"withdraw"_s};
    // The flag is not passed on: the instance hears the same as from a second start without
    // arguments.
    QTest::newRow("with the probe flag") << QStringList {u"--probe-caret"_s}
                                         << QStringList {u"claim"_s, u"activate"_s, u"reopen"_s, u"withdraw"_s};
    // The launcher's actions go to the instance by name; nothing is reopened.
    QTest::newRow("history from the launcher")
        << QStringList {u"--action=history"_s} << QStringList {u"claim"_s, u"performAction history"_s, u"withdraw"_s};
    QTest::newRow("quit from the launcher")
        << QStringList {u"--action=quit"_s} << QStringList {u"claim"_s, u"performAction quit"_s, u"withdraw"_s};
}

void TestAppDelegate::secondCopyHandsOverAndQuits()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, calls);

    Shell shell;
    // One queued answer, so the first claim finds another instance holding it.
    shell.instances.claims = {Claim::Taken};
    shell.build();
    QSignalSpy started(shell.delegate.get(), &AppDelegate::started);

    QCOMPARE(shell.launch(arguments), AppDelegate::Launch::HandedOver);
    // The hand-over may need the event loop to finish, and this macro runs it while waiting. Once
    // the quit has been asked for, the list of calls is complete and can be compared.
    QTRY_COMPARE(shell.quits, 1);
    QCOMPARE(shell.instances.calls, calls);
    // Nothing after the first step: no fonts, services, shortcut or window.
    QCOMPARE(shell.log, QStringList());
    QCOMPARE(started.count(), 0);
    QVERIFY(shell.callbackUrls.isEmpty());
    // One second is well past the 200 ms after which a start shows its first window, so a window
    // still scheduled would have appeared by now.
    shell.clock.advance(1s);
    QVERIFY(!shell.anyWindowShown());
}

// The claims column holds the answers to successive claims. A message that is not delivered leads
// to a new claim. In the last row three activations go undelivered and the fourth claim is still
// taken, so this start withdraws and quits. In the other two the second claim is owned, and there
// is no "withdraw" because the start goes on as the instance.
void TestAppDelegate::handOverFindsTheInstanceGone_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<Claim>>("claims");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("becomesTheInstance");

    const QString callback = u"dedezuvezi://connect?token=t"_s;
    QTest::newRow("free at the next claim") << QStringList() << QList {Claim::Taken, Claim::Owned}
                                            << QStringList {u"claim"_s, u"activate"_s, u"claim"_s} << true;
    // The URL stays with this start, which handles it as the instance.
    QTest::newRow("sign-in callback, free at the next claim")
        << QStringList {callback} << QList {Claim::Taken, Claim::Owned}
        << QStringList {u"claim"_s, u"openUrl "_s + callback, u"claim"_s} << true;
    // An instance that holds the claim but never answers: a few tries, then this start goes.
    QTest::newRow("held but never answering")
        << QStringList() << QList {Claim::Taken, Claim::Taken, Claim::Taken, Claim::Taken}
        << QStringList {u"claim"_s, u"activate"_s, u"claim"_s, u"activate"_s,
                        u"claim"_s, u"activate"_s, u"claim"_s, u"withdraw"_s}
        << false;
}

void TestAppDelegate::handOverFindsTheInstanceGone()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<Claim>, claims);
    QFETCH(QStringList, calls);
    QFETCH(bool, becomesTheInstance);

    Shell shell;
    shell.seedConfiguredUser();
    shell.instances.claims = claims;
    // Messages to the holder of the claim now fail, which is how this start notices that the
    // holder is gone or silent.
    shell.instances.delivers = false;
    shell.build();
    QSignalSpy started(shell.delegate.get(), &AppDelegate::started);

    // The answer is HandedOver for both outcomes, even when this start goes on to become the
    // instance. The started signal tells them apart, not this result.
    QCOMPARE(shell.launch(arguments), AppDelegate::Launch::HandedOver);
    // Waits for the calls rather than for a quit, because a start that becomes the instance does
    // not quit.
    QTRY_COMPARE(shell.instances.calls, calls);
    QCOMPARE(started.count(), becomesTheInstance ? 1 : 0);
    QCOMPARE(shell.log, becomesTheInstance ? everyStep : QStringList());
    QCOMPARE(shell.quits, becomesTheInstance ? 0 : 1);
    // The only argument in this table is the callback URL. It must be handled here exactly once
    // when this start becomes the instance, and not at all when it gives up.
    QCOMPARE(shell.callbackUrls.size(), becomesTheInstance && !arguments.isEmpty() ? 1 : 0);
}

// The fake grants a claim once the queued answers have run out. With one Taken the second claim
// therefore succeeds, and with two it fails and the ordinary hand-over follows: activate, reopen,
// withdraw. The released column says whether the old instance reports its going before the wait is
// over.
void TestAppDelegate::relaunchWaitsForTheInstanceToGo_data()
{
    QTest::addColumn<QList<Claim>>("claims");
    QTest::addColumn<bool>("released");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("startsUp");

    QTest::newRow("released") << QList {Claim::Taken} << true << QStringList {u"claim"_s, u"terminate"_s, u"claim"_s}
                              << true;
    // A plain start took the claim in between: that one is the instance.
    QTest::newRow("another start was quicker")
        << QList {Claim::Taken, Claim::Taken} << true
        << QStringList {u"claim"_s, u"terminate"_s, u"claim"_s, u"activate"_s, u"reopen"_s, u"withdraw"_s} << false;
    // Its quit waits for a meeting recording, or it hangs: it stays the instance.
    QTest::newRow("holds on past the wait")
        << QList {Claim::Taken, Claim::Taken} << false
        << QStringList {u"claim"_s, u"terminate"_s, u"claim"_s, u"activate"_s, u"reopen"_s, u"withdraw"_s} << false;
    // No release is reported here, but the claim made at the end of the wait succeeds, so the
    // start goes ahead all the same.
    QTest::newRow("gone without a word by the end of the wait")
        << QList {Claim::Taken} << false << QStringList {u"claim"_s, u"terminate"_s, u"claim"_s} << true;
}

void TestAppDelegate::relaunchWaitsForTheInstanceToGo()
{
    QFETCH(QList<Claim>, claims);
    QFETCH(bool, released);
    QFETCH(QStringList, calls);
    QFETCH(bool, startsUp);

    Shell shell;
    shell.instances.claims = claims;
    shell.seedConfiguredUser();
    shell.build();
    QSignalSpy started(shell.delegate.get(), &AppDelegate::started);

    // Replacing means that the outcome is still open: the old instance has been asked to end, and
    // a second claim will decide.
    QCOMPARE(shell.launch({u"--relaunch"_s}), AppDelegate::Launch::Replacing);
    QCOMPARE(shell.instances.calls, (QStringList {u"claim"_s, u"terminate"_s}));
    // The old instance still holds the shortcut: nothing is started before it goes.
    shell.clock.advance(AppDelegate::relaunchWait - 1ms);
    QCOMPARE(shell.log, QStringList());
    QCOMPARE(shell.hotKeys.fake.requests(), QStringList());

    // There are two ways out of the wait, a reported release or its last millisecond. Both lead to
    // one more claim, and the answer to that claim decides whether this start runs or hands over.
    if (released)
        shell.instances.release();
    else
        shell.clock.advance(1ms);
    QTRY_COMPARE(shell.instances.calls, calls);
    QCOMPARE(started.count(), startsUp ? 1 : 0);
    QCOMPARE(shell.log, startsUp ? everyStep : QStringList());
    QCOMPARE(shell.delegate->hasHotKey(), startsUp);
    QCOMPARE(shell.quits, startsUp ? 0 : 1);

    // Whatever comes later starts nothing twice.
    shell.instances.release();
    // A release and a full wait, both after the decision. If either were still being listened to,
    // another claim or a second started signal would show here.
    shell.clock.advance(AppDelegate::relaunchWait);
    QCOMPARE(started.count(), startsUp ? 1 : 0);
    QCOMPARE(shell.instances.calls, calls);
}

// A quit asked for before the services have started must win over everything that would start them
// later. The two halves place it before launch() and during a relaunch's wait.
void TestAppDelegate::quitBeforeStartUpStands()
{
    // A signal while the services were being built.
    Shell shell;
    shell.seedConfiguredUser();
    shell.build();
    shell.delegate->requestTerminate();
    QCOMPARE(shell.launch(), AppDelegate::Launch::HandedOver);
    // Not even a claim is made, so this start does not become the instance on its way out.
    QCOMPARE(shell.instances.calls, QStringList {u"withdraw"_s});
    QCOMPARE(shell.log, QStringList());

    // A quit while a relaunch waits for the old instance: its going starts nothing.
    Shell waiting;
    waiting.instances.claims = {Claim::Taken};
    waiting.seedConfiguredUser();
    waiting.build();
    waiting.launch({u"--relaunch"_s});
    waiting.delegate->requestTerminate();
    QCOMPARE(waiting.quits, 1);
    waiting.instances.release();
    waiting.clock.advance(AppDelegate::relaunchWait);
    // The release and the end of the wait both came after the quit. A second "claim" in this list
    // would mean that one of them had still been acted on.
    QCOMPARE(waiting.instances.calls, (QStringList {u"claim"_s, u"terminate"_s, u"withdraw"_s}));
    QCOMPARE(waiting.log, QStringList());
}

// The stored column is optional, so that a row can tell a flag that is absent from one stored as
// false.
void TestAppDelegate::caretProbe_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<DefaultsValue>>("stored");
    QTest::addColumn<bool>("probes");

    const auto none = std::optional<DefaultsValue>();
    QTest::newRow("neither") << QStringList() << none << false;
    QTest::newRow("argument") << QStringList {u"--probe-caret"_s} << none << true;
    QTest::newRow("stored true") << QStringList() << std::optional(DefaultsValue(true)) << true;
    QTest::newRow("stored false") << QStringList() << std::optional(DefaultsValue(false)) << false;
    // Read as a Boolean, like every other flag of the user defaults.
    QTest::newRow("stored \"YES\"") << QStringList() << std::optional(DefaultsValue(u"YES"_s)) << true;
    QTest::newRow("stored 0") << QStringList() << std::optional(DefaultsValue(qint64(0))) << false;
    QTest::newRow("argument over stored false")
        << QStringList {u"--probe-caret"_s} << std::optional(DefaultsValue(false)) << true;
}

void TestAppDelegate::caretProbe()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<DefaultsValue>, stored);
    QFETCH(bool, probes);

    Shell shell;
    if (stored)
        shell.defaults.set(AppDelegate::probeCaretKey, *stored);
    shell.build();
    // Building may read defaults too. Clearing the list here leaves only the reads made by
    // launch(), which are what the last check is about.
    shell.defaults.reads.clear();
    shell.launch(arguments);

    QCOMPARE(shell.log.contains(u"probe"_s), probes);
    // The probe must follow the fonts directly: with "fonts" at index 0, "probe" has to be at 1,
    // ahead of the sounds and the updater.
    if (probes)
        QCOMPARE(shell.log.indexOf(u"probe"_s), shell.log.indexOf(u"fonts"_s) + 1);
    // With the argument the stored flag is not even read.
    QCOMPARE(shell.defaults.reads.contains(AppDelegate::probeCaretKey), !arguments.contains(u"--probe-caret"_s));
}

// The receiving side of a hand-over. The signals emitted by the fake stand for what a second copy
// sends to the instance that is running.
void TestAppDelegate::requestsFromOtherInstances()
{
    Shell shell;
    shell.seedConfiguredUser();
    // Started hidden, so that the settings window can appear only because of the reopen request.
    shell.defaults.set(u"app.startHidden"_s, DefaultsValue(true));
    shell.build();
    shell.launch();

    emit shell.instances.openUrlRequested(QUrl(u"dedezuvezi://connect?token=t"_s));
    QCOMPARE(shell.callbackUrls, QList {QUrl(u"dedezuvezi://connect?token=t"_s)});

    QVERIFY(!shell.settingsWindow.isVisible());
    emit shell.instances.reopenRequested();
    QVERIFY(shell.settingsWindow.isVisible());

    // With no recording in progress the quit completes inside this signal, so the checks need no
    // event loop. The shortcut is given up and the claim withdrawn, both of which a relaunched
    // copy is waiting for.
    emit shell.instances.terminateRequested();
    QCOMPARE(shell.quits, 1);
    QVERIFY(!shell.delegate->hasHotKey());
    QVERIFY(shell.instances.calls.endsWith(u"withdraw"_s));
}

void TestAppDelegate::launcherActionsReachTheInstance()
{
    Shell shell;
    shell.seedConfiguredUser();
    shell.defaults.set(u"app.startHidden"_s, DefaultsValue(true));
    shell.build();
    shell.launch();

    // Each name the desktop entry offers runs its menu action; others do nothing.
    for (const QString& name : {u"toggle-dictation"_s, u"record-meeting"_s, u"history"_s, u"settings"_s,
                                u"setup-guide"_s, u"check-for-updates"_s, u"meetings"_s})
        emit shell.instances.actionRequested(name);
    // Seven names were sent and five actions are expected, in the order sent. "check-for-updates"
    // and "meetings" are dropped: the delegate can check for updates, but the launcher cannot ask
    // for it by name.
    QCOMPARE(shell.menuActions, (QList {StatusMenuModel::Action::ToggleDictation,
                                        StatusMenuModel::Action::RecordMeeting, StatusMenuModel::Action::History,
                                        StatusMenuModel::Action::Settings, StatusMenuModel::Action::SetupGuide}));
    QCOMPARE(shell.quits, 0);

    // "Quit" takes the one way out, and nothing runs after it.
    emit shell.instances.actionRequested(u"quit"_s);
    QCOMPARE(shell.quits, 1);
    emit shell.instances.actionRequested(u"history"_s);
    QCOMPARE(shell.menuActions.size(), 5);
}

// The action itself runs in each row that starts up, including the one where onboarding is due:
// there the dictation is toggled and the onboarding window still follows.
void TestAppDelegate::firstStartForAnAction_data()
{
    QTest::addColumn<bool>("onboardingCompleted");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("startsUp");
    QTest::addColumn<bool>("onboardingShown");

    QTest::newRow("history") << true << u"history"_s << true << false;
    QTest::newRow("dictation") << true << u"toggle-dictation"_s << true << false;
    // A new user still meets onboarding first.
    QTest::newRow("dictation, onboarding due") << false << u"toggle-dictation"_s << true << true;
    // With no app running, quitting starts nothing.
    QTest::newRow("quit") << true << u"quit"_s << false << false;
}

void TestAppDelegate::firstStartForAnAction()
{
    QFETCH(bool, onboardingCompleted);
    QFETCH(QString, action);
    QFETCH(bool, startsUp);
    QFETCH(bool, onboardingShown);

    Shell shell;
    shell.seedConfiguredUser();
    // Overwrites the flag that seedConfiguredUser() has just set to true, so that the row decides.
    shell.defaults.set(u"onboarding.completed.v1"_s, DefaultsValue(onboardingCompleted));
    shell.build();
    QSignalSpy started(shell.delegate.get(), &AppDelegate::started);

    QCOMPARE(shell.launch({u"--action="_s + action}),
             startsUp ? AppDelegate::Launch::Continued : AppDelegate::Launch::HandedOver);
    QCOMPARE(started.count(), startsUp ? 1 : 0);
    QCOMPARE(shell.log, startsUp ? everyStep : QStringList());
    QCOMPARE(shell.quits, startsUp ? 0 : 1);
    if (startsUp)
        QCOMPARE(shell.menuActions, QList {*DesktopActions::fromName(action)});
    // The action shows what it opens: no settings window of its own.
    shell.clock.advance(AppDelegate::firstWindowDelay + AppDelegate::trayWait);
    // The first window's delay and the wait for a tray have both passed, so a settings window that
    // the start had planned would be open by now.
    QVERIFY(!shell.settingsWindow.isVisible());
    QCOMPARE(shell.onboardingWindow.isVisible(), onboardingShown);
}

void TestAppDelegate::hiddenStartWithoutATray_data()
{
    QTest::addColumn<bool>("trayAtStart");
    QTest::addColumn<bool>("trayAfterTheWait");
    QTest::addColumn<bool>("settingsShown");

    QTest::newRow("tray") << true << true << false;
    QTest::newRow("no tray") << false << false << true;
    // A panel that starts with the session comes a moment after the app.
    QTest::newRow("tray a moment later") << false << true << false;
}

void TestAppDelegate::hiddenStartWithoutATray()
{
    QFETCH(bool, trayAtStart);
    QFETCH(bool, trayAfterTheWait);
    QFETCH(bool, settingsShown);

    Shell shell;
    shell.launchHidden(trayAtStart);
    QVERIFY(!shell.anyWindowShown());
    shell.trayAvailable = trayAfterTheWait;
    // Nobody tells the delegate about a tray in this test, so it has to look for itself when the
    // wait ends. One millisecond earlier nothing is shown; on the last one the settings window
    // opens, unless a tray is there by then.
    shell.clock.advance(AppDelegate::trayWait - 1ms);
    QVERIFY(!shell.anyWindowShown());
    shell.clock.advance(1ms);
    QCOMPARE(shell.settingsWindow.isVisible(), settingsShown);
    QVERIFY(!shell.onboardingWindow.isVisible());
    // Only this start: the setting stays.
    QVERIFY(shell.settings->startHidden());
}

// The wait for a tray ends as the tray appears, not after a fixed time: the
// start stays hidden, even should the tray go again before that time is over.
void TestAppDelegate::hiddenStartStopsWaitingAsTheTrayAppears()
{
    Shell shell;
    shell.launchHidden(false);
    // Told of a change that brings no tray: still waiting.
    shell.delegate->trayChanged();
    // A third of the wait leaves the delegate still waiting, so what follows tests the
    // notification and not the end of the wait.
    shell.clock.advance(AppDelegate::trayWait / 3);
    QVERIFY(!shell.anyWindowShown());
    shell.trayAvailable = true;
    shell.delegate->trayChanged();
    QVERIFY(!shell.anyWindowShown());
    // The panel starts again.
    shell.trayAvailable = false;
    shell.delegate->trayChanged();
    // A third of the wait had already passed, so a whole one from here goes beyond its original
    // end. Had the wait survived the tray's short appearance, it would now find no tray and open
    // the settings window.
    shell.clock.advance(AppDelegate::trayWait);
    QVERIFY(!shell.anyWindowShown());
}

// The rows show an order of precedence. Unfinished onboarding wins over everything, even a
// complete configuration and a hidden start. Next, having neither a master key nor an endpoint
// brings up the settings window, hidden or not. Only when one of the two is there does startHidden
// choose between no window and the settings window.
void TestAppDelegate::firstWindowTable_data()
{
    QTest::addColumn<bool>("onboardingCompleted");
    QTest::addColumn<bool>("hasMasterKey");
    QTest::addColumn<QString>("tokenEndpoint");
    QTest::addColumn<bool>("startHidden");
    QTest::addColumn<FirstWindow>("window");

    const QString endpoint = u"https://tokens.example/dictation-token"_s;
    QTest::newRow("first start") << false << true << endpoint << true << FirstWindow::Onboarding;
    QTest::newRow("first start, nothing configured") << false << false << QString() << false << FirstWindow::Onboarding;
    QTest::newRow("no speech access, hidden") << true << false << QString() << true << FirstWindow::Settings;
    QTest::newRow("no speech access") << true << false << QString() << false << FirstWindow::Settings;
    QTest::newRow("master key, hidden") << true << true << QString() << true << FirstWindow::None;
    QTest::newRow("endpoint, hidden") << true << false << endpoint << true << FirstWindow::None;
    QTest::newRow("endpoint, shown") << true << false << endpoint << false << FirstWindow::Settings;
    QTest::newRow("master key, shown") << true << true << QString() << false << FirstWindow::Settings;
}

// Calls the choice as a plain function. firstWindowAfterTheDelay() covers the same choice within a
// real start, with its delay and its keychain.
void TestAppDelegate::firstWindowTable()
{
    QFETCH(bool, onboardingCompleted);
    QFETCH(bool, hasMasterKey);
    QFETCH(QString, tokenEndpoint);
    QFETCH(bool, startHidden);
    QFETCH(FirstWindow, window);

    QCOMPARE(chooseFirstWindow(onboardingCompleted, hasMasterKey, tokenEndpoint, startHidden), window);
}

// No row stores a token endpoint, so the master key alone decides whether there is speech access.
// Its answer matters only when onboarding is done and the start is hidden: with a key no window
// opens, without one the settings window does. The two rows that wait are of this kind; in the
// others the window is the same whatever the keychain says.
void TestAppDelegate::firstWindowAfterTheDelay_data()
{
    QTest::addColumn<bool>("onboardingCompleted");
    QTest::addColumn<bool>("masterKey");
    QTest::addColumn<bool>("startHidden");
    // The keychain answers only after the delay (a bus activation, a slow daemon).
    QTest::addColumn<bool>("keychainLate");
    QTest::addColumn<FirstWindow>("window");
    // Whether the window waits for the keychain's answer: only when that answer decides it.
    QTest::addColumn<bool>("waitsForKeychain");

    QTest::newRow("onboarding") << false << true << false << false << FirstWindow::Onboarding << false;
    QTest::newRow("settings without speech access, though hidden")
        << true << false << true << false << FirstWindow::Settings << false;
    QTest::newRow("hidden") << true << true << true << false << FirstWindow::None << false;
    QTest::newRow("settings") << true << true << false << false << FirstWindow::Settings << false;
    QTest::newRow("hidden, keychain late: its master key counts")
        << true << true << true << true << FirstWindow::None << true;
    QTest::newRow("no master key, keychain late") << true << false << true << true << FirstWindow::Settings << true;
    // A keychain that never answers holds up no window it cannot change.
    QTest::newRow("onboarding, keychain late") << false << false << true << true << FirstWindow::Onboarding << false;
    QTest::newRow("settings, keychain late") << true << false << false << true << FirstWindow::Settings << false;
}

void TestAppDelegate::firstWindowAfterTheDelay()
{
    QFETCH(bool, onboardingCompleted);
    QFETCH(bool, masterKey);
    QFETCH(bool, startHidden);
    QFETCH(bool, keychainLate);
    QFETCH(FirstWindow, window);
    QFETCH(bool, waitsForKeychain);

    Shell shell;
    // seedConfiguredUser() is not used here, as it stores an endpoint, and then the master key
    // would no longer make a difference.
    if (onboardingCompleted)
        shell.defaults.set(u"onboarding.completed.v1"_s, DefaultsValue(true));
    if (masterKey)
        shell.secrets.seed(KeychainAccount::sonioxMasterKey, "sk-master");
    shell.defaults.set(u"app.startHidden"_s, DefaultsValue(startHidden));
    if (keychainLate)
        shell.secrets.hold();
    shell.build();
    // The keychain is read while the settings store is being built, so it had to be held before
    // that. A seeded key that has not arrived yet looks like no key at all, and the start must not
    // mistake the one for the other.
    QCOMPARE(shell.settings->hasMasterKey(), masterKey && !keychainLate);
    shell.launch();

    // Tests the delay from both sides in plain numbers, 199 ms and then 1 ms more. Changing
    // AppDelegate::firstWindowDelay therefore means changing this test as well.
    shell.clock.advance(199ms);
    QVERIFY(!shell.anyWindowShown());
    shell.clock.advance(1ms);
    if (waitsForKeychain) {
        QVERIFY(!shell.anyWindowShown());
        // Five seconds more show that the wait does not give up and guess. The answer comes with
        // release(), and the window must be right directly after it, without the event loop
        // running in between.
        shell.clock.advance(5s);
        QVERIFY(!shell.anyWindowShown());
        shell.secrets.release();
        QCOMPARE(shell.settings->hasMasterKey(), masterKey);
    }
    QCOMPARE(shell.onboardingWindow.isVisible(), window == FirstWindow::Onboarding);
    QCOMPARE(shell.settingsWindow.isVisible(), window == FirstWindow::Settings);
    QVERIFY(!shell.historyWindow.isVisible());
    if (keychainLate && !waitsForKeychain) {
        // Its late answer opens nothing more.
        shell.secrets.release();
        QCOMPARE(shell.onboardingWindow.isVisible(), window == FirstWindow::Onboarding);
        QCOMPARE(shell.settingsWindow.isVisible(), window == FirstWindow::Settings);
    }
}

void TestAppDelegate::hotKeyFiresTheToggle()
{
    Shell shell;
    shell.seedConfiguredUser();
    shell.build();
    shell.launch();
    // The default shortcut, in the form in which the fake grabber writes its requests; the table
    // for a taken default calls it altSpace.
    QCOMPARE(shell.hotKeys.fake.requests(), QStringList {u"keyCombo 49 2048"_s});

    shell.hotKeys.fake.fire();
    // The action runs from the event loop, never inside the grab's own handling.
    QCOMPARE(shell.toggles, 0);
    QTRY_COMPARE(shell.toggles, 1);
}

// Goes through three assignments after a good start: one refused by the grabber, one stopped by
// missing Accessibility trust, and one that works. The error text in the settings must follow each
// of them, and so must the number of live grabs.
void TestAppDelegate::hotKeyFailureKeepsTheText()
{
    Shell shell;
    shell.seedConfiguredUser();
    shell.build();
    shell.launch();
    QCOMPARE(shell.hotKeys.fake.liveGrabs(), 1);

    // The working shortcut is given up before the new one is tried, and no
    // shortcut remains when that one is refused.
    shell.hotKeys.fake.refuse(HotKeyGrabber::Refusal::Unavailable);
    // Attached after launch(), so that only the coming assignment is counted.
    QSignalSpy errors(shell.settings.get(), &SettingsStore::shortcutErrorChanged);
    ShortcutConfiguration commandSpace;
    commandSpace.trigger = ShortcutTrigger::keyCombo(49, CarbonModifiers::Command);
    shell.settings->setShortcut(commandSpace);
    QCOMPARE(shell.hotKeys.fake.liveGrabs(), 0);
    QVERIFY(!shell.delegate->hasHotKey());
    QCOMPARE(shell.settings->shortcutError(), GlobalHotKeyError::unavailable().description());
    // One change, from no text to the refusal's. Giving up the old shortcut first does not signal
    // a change of its own.
    QCOMPARE(errors.count(), 1);

    // A lone modifier needs Accessibility, which is missing.
    shell.hotKeys.fake.refuse(std::nullopt);
    // The grabber accepts requests again from here on, so the next error can come only from the
    // missing trust.
    shell.accessibility.setTrusted(false);
    ShortcutConfiguration rightCommand;
    rightCommand.trigger = ShortcutTrigger::modifierKey(54);
    shell.settings->setShortcut(rightCommand);
    QCOMPARE(shell.settings->shortcutError(), GlobalHotKeyError::needsAccessibility().description());

    // A later registration that works clears the text.
    shell.accessibility.setTrusted(true);
    // The same combination that was refused above; this time nothing stands in its way.
    shell.settings->setShortcut(commandSpace);
    QVERIFY(shell.delegate->hasHotKey());
    QCOMPARE(shell.settings->shortcutError(), QString());
    QCOMPARE(shell.hotKeys.fake.liveGrabs(), 1);
}

void TestAppDelegate::everyShortcutAssignmentRegistersAgain()
{
    Shell shell;
    shell.seedConfiguredUser();
    shell.build();
    shell.launch();

    // The same shortcut again: released, then taken again.
    shell.settings->setShortcut(shell.settings->shortcut());
    // Two requests but one live grab afterwards, so the first grab was released and not left
    // beside the second.
    QCOMPARE(shell.hotKeys.fake.requests(), (QStringList {u"keyCombo 49 2048"_s, u"keyCombo 49 2048"_s}));
    QCOMPARE(shell.hotKeys.fake.liveGrabs(), 1);
}

// The second shortcut is tried only when nothing is stored and the default is taken. Once
// something is stored, whatever it holds, there is one request, the stored bytes stay as they are,
// and the tray says nothing.
void TestAppDelegate::defaultShortcutTakenByTheDesktop_data()
{
    QTest::addColumn<QByteArray>("stored"); // under "dictation.shortcut"; empty for nothing stored
    QTest::addColumn<QStringList>("held"); // by other applications
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QByteArray>("storedAfter");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QStringList>("messages");

    // Written as the fake grabber reports its requests, so that the same text can both hold a
    // shortcut and be expected. 6144 is 2048 + 4096: the same key with one modifier more.
    const QString altSpace = u"keyCombo 49 2048"_s;
    const QString ctrlAltSpace = u"keyCombo 49 6144"_s;
    // Compared byte for byte with what is stored afterwards, so the spacing and the order of the
    // keys count.
    const QByteArray storedAltSpace = R"({"trigger":{"keyCombo":{"keyCode":49,"modifiers":2048}}})";
    const QByteArray storedCtrlAltSpace = R"({"trigger":{"keyCombo":{"keyCode":49,"modifiers":6144}}})";
    const QString fallback = TrayTexts::shortcutFallback.toString();
    const QString unavailable = GlobalHotKeyError::unavailable().description();

    QTest::newRow("default free") << QByteArray() << QStringList() << QStringList {altSpace} << QByteArray() << true
                                  << QStringList();
    // The default is refused, the fallback works and is stored. A later start then behaves like
    // the row "fallback stored earlier" and asks for the fallback straight away.
    QTest::newRow("default taken") << QByteArray() << QStringList {altSpace} << QStringList {altSpace, ctrlAltSpace}
                                   << storedCtrlAltSpace << true << QStringList {fallback};
    // When the fallback fails too, nothing is stored, so a later start begins with the default
    // again. The tray carries the error itself instead of the fallback's notice.
    QTest::newRow("both taken") << QByteArray() << QStringList {altSpace, ctrlAltSpace}
                                << QStringList {altSpace, ctrlAltSpace} << QByteArray() << false
                                << QStringList {unavailable};
    // What the user stored is theirs, even when it does not work or does not decode.
    QTest::newRow("chosen default taken") << storedAltSpace << QStringList {altSpace} << QStringList {altSpace}
                                          << storedAltSpace << false << QStringList();
    // The default is requested in place of the choice that cannot be read, but that choice is
    // neither overwritten nor replaced by the fallback.
    QTest::newRow("undecodable choice") << QByteArray("{\"trigger\":{}}") << QStringList {altSpace}
                                        << QStringList {altSpace} << QByteArray("{\"trigger\":{}}") << false
                                        << QStringList();
    QTest::newRow("fallback stored earlier")
        << storedCtrlAltSpace << QStringList {altSpace} << QStringList {ctrlAltSpace} << storedCtrlAltSpace << true
        << QStringList();
}

void TestAppDelegate::defaultShortcutTakenByTheDesktop()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, held);
    QFETCH(QStringList, requests);
    QFETCH(QByteArray, storedAfter);
    QFETCH(bool, registered);
    QFETCH(QStringList, messages);

    Shell shell;
    shell.seedConfiguredUser();
    // An empty column leaves the key absent, which is the condition for the fallback.
    if (!stored.isEmpty())
        shell.defaults.set(u"dictation.shortcut"_s, DefaultsValue(stored));
    // The shortcuts must be held before launch(), since start-up makes its first request there.
    for (const QString& request : std::as_const(held))
        shell.hotKeys.fake.hold(request);
    shell.build();
    shell.launch();

    QCOMPARE(shell.hotKeys.fake.requests(), requests);
    QCOMPARE(shell.delegate->hasHotKey(), registered);
    QCOMPARE(shell.hotKeys.fake.liveGrabs(), registered ? 1 : 0);
    QCOMPARE(shell.settings->shortcutError(), registered ? QString() : GlobalHotKeyError::unavailable().description());
    // Asks the values underneath, past the list of reads. The shortcut is stored as bytes, and
    // std::get throws if it finds another type.
    const std::optional<DefaultsValue> after = shell.defaults.values.object(u"dictation.shortcut"_s);
    QCOMPARE(after ? std::get<QByteArray>(after->storage()) : QByteArray(), storedAfter);
    QCOMPARE(shell.trayMessages, messages);

    // Being registered is not enough: firing the shortcut that was taken, default or fallback, has
    // to reach the toggle.
    if (registered) {
        shell.hotKeys.fake.fire();
        QTRY_COMPARE(shell.toggles, 1);
    }
    // Once per start: later registrations, failed or not, say nothing in the tray.
    shell.settings->setShortcut(ShortcutConfiguration());
    QCOMPARE(shell.trayMessages, messages);
}

void TestAppDelegate::quitWithoutRecordingIsImmediate_data()
{
    QTest::addColumn<MeetingRecorder::Phase>("phase");

    // What is streamed into a row must have exactly the column's type, so a Phase is constructed
    // here explicitly.
    QTest::newRow("idle") << MeetingRecorder::Phase(MeetingRecorder::Phase::Idle);
    // A failed recording carries its message but has nothing to stop, so it holds up a quit no
    // more than the idle phase does.
    QTest::newRow("failed") << MeetingRecorder::Phase::failed(u"No microphone"_s);
}

void TestAppDelegate::quitWithoutRecordingIsImmediate()
{
    QFETCH(MeetingRecorder::Phase, phase);

    Shell shell;
    shell.seedConfiguredUser();
    shell.build();
    shell.launch();
    shell.recorder.enter(phase);
    // A dictation in progress does not hold quitting back either: the delegate
    // does not even ask.
    shell.delegate->requestTerminate();
    // Checked straight after the request, without the event loop: no wait of any kind may lie
    // between the two. The recorder must not be asked to stop either.
    QCOMPARE(shell.quits, 1);
    QVERIFY(shell.recorder.calls.isEmpty());
    QVERIFY(!shell.delegate->hasHotKey());
}

void TestAppDelegate::quitWaitsForTheRecording()
{
    Shell shell;
    shell.seedConfiguredUser();
    shell.build();
    shell.launch();
    // Sets the phase without going through start(), so the recorder's list holds only what the
    // delegate asks of it.
    shell.recorder.enter(MeetingRecorder::Phase::Recording);
    QSignalSpy terminating(shell.delegate.get(), &AppDelegate::terminating);

    shell.delegate->requestTerminate();
    // The fake's stop() has run as far as its wait for finishStop(). Until that comes the app has
    // not quit, and the shortcut stays registered, as it is given up with the quit and not with
    // the request.
    QCOMPARE(shell.recorder.calls, QStringList {u"stop"_s});
    QCOMPARE(shell.quits, 0);
    QVERIFY(shell.delegate->hasHotKey());

    // Lets the fake's stop() go on to the idle phase. The quit follows the end of the stop and may
    // take a turn of the event loop.
    shell.recorder.finishStop();
    QTRY_COMPARE(shell.quits, 1);
    QCOMPARE(terminating.count(), 1);
    QCOMPARE(shell.recorder.phase(), MeetingRecorder::Phase(MeetingRecorder::Phase::Idle));
}

void TestAppDelegate::repeatedQuitRequestsStopTheRecordingOnce()
{
    Shell shell;
    shell.seedConfiguredUser();
    shell.build();
    shell.launch();
    // A recording that is only starting is stopped before the quit just like one that is running.
    shell.recorder.enter(MeetingRecorder::Phase::Starting);

    // The menu, the session's signal and another instance, while the stop runs.
    shell.delegate->requestTerminate();
    shell.delegate->requestTerminate();
    emit shell.instances.terminateRequested();
    QCOMPARE(shell.recorder.calls, QStringList {u"stop"_s});

    shell.recorder.finishStop();
    QTRY_COMPARE(shell.quits, 1);
    // A request after the quit is ignored too: neither the number of quits nor the recorder's list
    // may grow.
    shell.delegate->requestTerminate();
    QCOMPARE(shell.quits, 1);
    QCOMPARE(shell.recorder.calls, QStringList {u"stop"_s});
}

void TestAppDelegate::menuWindows()
{
    Shell shell;
    shell.seedConfiguredUser();
    shell.defaults.set(u"app.startHidden"_s, DefaultsValue(true));
    // The updater takes ownership of the fake in the next statement. This plain pointer is kept to
    // read the fake's counter and is valid while the updater holds it.
    auto* feed = new FakeSoftwareUpdater;
    shell.updater.setController(std::unique_ptr<SoftwareUpdater>(feed));
    shell.build();
    shell.launch();

    shell.delegate->showMeetingsSettings();
    QCOMPARE(shell.router.tab(), SettingsTab::Meetings);
    QVERIFY(shell.settingsWindow.isVisible());

    // "Settings" leaves the tab as it is.
    shell.settingsWindow.hide();
    shell.delegate->showSettingsWindow();
    QCOMPARE(shell.router.tab(), SettingsTab::Meetings);
    QVERIFY(shell.settingsWindow.isVisible());

    // Besides starting the check, this moves the settings window from the Meetings tab to Account.
    // The state is already Checking when the call returns.
    shell.delegate->checkForUpdates();
    QCOMPARE(shell.router.tab(), SettingsTab::Account);
    QCOMPARE(shell.updater.check(), UpdateCheck(UpdateCheck::Checking));
    QCOMPARE(feed->backgroundChecks, 1);

    // History drops what the retention no longer keeps before it shows.
    HistoryEntry stale;
    stale.id = QUuid::createUuid();
    stale.createdAt = ReferenceDate::secondsTo(shell.clock.now().addDays(-10));
    stale.text = u"old"_s;
    stale.mode = u"clean"_s;
    shell.history->setEntries({stale});
    // The entry was put in while the retention was still Forever and is ten days old. Cutting the
    // retention to seven days only now leaves it to showHistoryWindow() to drop it.
    shell.retention = HistoryRetention::SevenDays;
    shell.delegate->showHistoryWindow();
    QVERIFY(shell.historyWindow.isVisible());
    QVERIFY(shell.history->entries().isEmpty());

    shell.delegate->showOnboardingWindow();
    QVERIFY(shell.onboardingWindow.isVisible());
}

void TestAppDelegate::historyWindowShowsWhereItWasLeft_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("left at (100, 100)") << u"moved"_s;
    QTest::newRow("minimised") << u"minimised"_s;
    QTest::newRow("not made") << u"none"_s;
}

void TestAppDelegate::historyWindowShowsWhereItWasLeft()
{
    QFETCH(QString, window);
    Shell shell;
    shell.seedConfiguredUser();
    shell.defaults.set(u"app.startHidden"_s, DefaultsValue(true));
    shell.build();
    shell.launch();
    QWidget& history = shell.historyWindow;
    history.resize(300, 200);
    // In the row "none" the callback returns a null pointer, and showHistoryWindow() has to accept
    // that and show nothing.
    shell.historyWindowExists = window != u"none"_s;
    if (window == u"moved"_s) {
        // Placed, shown once and hidden again, as when a user has moved the window and then closed
        // it.
        history.move(100, 100);
        history.show();
        history.hide();
    } else if (window == u"minimised"_s) {
        history.showMinimized();
    }
    // Lets the pending window events run before the delegate is asked, so that it finds the window
    // in its settled state.
    QCoreApplication::processEvents();

    shell.delegate->showHistoryWindow();
    QCoreApplication::processEvents();
    if (window == u"none"_s) {
        QVERIFY(!history.isVisible());
        return;
    }
    QVERIFY(history.isVisible());
    // Qt reports a minimised window as visible, so the check above would pass even if the window
    // had not been restored.
    QVERIFY(!(history.windowState() & Qt::WindowMinimized));
    if (window == u"moved"_s)
        QCOMPARE(history.pos(), QPoint(100, 100));
}

// restart() is given the way to quit, the program to start and the way to open the app if that
// fails. /bin/true ends at once without doing anything, so the start succeeds and leaves nothing
// running. This instance must then quit once, and the other way must stay unused.
void TestAppDelegate::relauncherStartsTheProgramThenQuits()
{
    int terminations = 0;
    int opened = 0;
    QVERIFY(AppRelauncher::restart([&terminations] { ++terminations; }, u"/bin/true"_s, [&opened] { ++opened; }));
    QCOMPARE(terminations, 1);
    QCOMPARE(opened, 0);
}

void TestAppDelegate::relauncherOpensTheAppWhenItCannotStartIt()
{
    int terminations = 0;
    int opened = 0;
    // A path that does not exist makes the start fail, so restart() returns false and turns to its
    // last argument.
    QVERIFY(!AppRelauncher::restart([&terminations] { ++terminations; }, u"/nonexistent/tamso-rorev"_s,
                                    [&opened] { ++opened; }));
    // This instance keeps running.
    QCOMPARE(terminations, 0);
    QCOMPARE(opened, 1);
}

// The moc output is included after this because the class with Q_OBJECT is declared in this source
// file and not in a header.
TAMSO_TEST_MAIN(TestAppDelegate)
#include "TestAppDelegate.moc"
