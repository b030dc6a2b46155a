// The permissions page on a desktop of its own, with the app's real
// permissions: the microphone is allowed at once, and "Allow" for
// Accessibility turns on the assistive-technology bus of the desktop's real
// launcher, on a session bus of the test's own, which the page then shows.
#include "PrivateDesktopTest.h"
#include "PrivateSessionBus.h"
#include "PromptFakes.h"
#include "SettingsOnDisk.h"
#include "core/TamsoAccountStore.h"
#include "design/FlagImageCache.h"
#include "design/TamsoScrambleButton.h"
#include "onboarding/MacStep.h"
#include "onboarding/OnboardingWindow.h"
#include "onboarding/OnboardingWindowController.h"
#include "onboarding/PermissionRow.h"
#include "platform/fake/FakeNativeInputTranslator.h"
#include "platform/fake/FakeWebAuthSession.h"
#include "platform/linux/desktop/GioSystemSettings.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/pulse/GrantedMicrophonePermission.h"
#include "platform/linux/x11/X11AccessibilityTrust.h"
#include "platform/linux/x11/X11CompositingManager.h"
#include "platform/linux/x11/X11Display.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The launcher's own answer for IsEnabled; nothing when it does not answer.
std::optional<bool> busEnabled(const QDBusConnection& bus)
{
    // Reads the property through the standard D-Bus properties interface, whose Get takes the name
    // of the interface and then the name of the property.
    QDBusMessage get = QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.a11y.Status"_s << u"IsEnabled"_s;
    // The call blocks for up to ten seconds, which leaves time for the bus to start the launcher
    // if it is not running yet.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 10000);
    // An error or a timeout gives nullopt, not false. The two compare as different, so a silent
    // launcher cannot pass for one that is switched off.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Get wraps its value in a D-Bus variant, so that has to be unpacked before the bool can be
    // read.
    return qdbus_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

} // namespace

class TestOnboardingOnDesktop : public QObject
{
    Q_OBJECT

public:
    explicit TestOnboardingOnDesktop(PrivateDesktop&) { }

private slots:
    void allowTurnsTheAccessibilityBusOn();
};

void TestOnboardingOnDesktop::allowTurnsTheAccessibilityBusOn()
{
    PrivateSessionBus bus(PrivateSessionBus::Services::desktop);
    QVERIFY(bus.start());
    // Shows that the launcher answers and that the bus is off at first; otherwise the `true`
    // further down would not prove that the press turned it on.
    QCOMPARE(busEnabled(bus.connection()), std::optional(false));
    const std::unique_ptr<X11Display> display = X11Display::open();
    QVERIFY(display);
    // Data folders of the test's own, without a settings application: no panel to offer.
    QTemporaryDir data;
    // The environment is changed before GioSystemSettings is made, so it cannot find a settings
    // application in the folders of the desktop the test was started from.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");

    // The permission uses the same bus connection as busEnabled(), so the page and the test's own
    // question reach one launcher.
    X11AccessibilityTrust trust(display.get(), bus.connection());
    GrantedMicrophonePermission microphone;
    GioSystemSettings systemSettings;
    SettingsOnDisk disk;
    SystemClock clock;
    // The page runs on real time here, so its polling needs the event loop to turn. That is why
    // the later checks wait with QTRY macros and do not advance a clock.
    QtScheduler scheduler;
    FakeNativeInputTranslator input;
    QRandomGenerator random(10);
    FakeWebAuthSession browser;
    TamsoAccountStore account(disk.store, disk.defaults, browser, scheduler, AppInfo::standard());
    FlagImageCache flags(QStringLiteral(TAMSO_RESOURCE_DIR));
    X11CompositingManager compositor(display.get());
    // The shared prompt keeps a virtual clock that is not advanced, as no prompt is shown in this
    // test.
    VirtualClock promptClock;
    PromptFakes promptDesk(promptClock);
    const std::unique_ptr<MeetingPromptController> prompts = promptDesk.make();
    // Declared after the objects it is handed, so it is destroyed before them.
    OnboardingWindowController windows({
        .settings = disk.store,
        .account = account,
        .flags = flags,
        .compositor = compositor,
        .promptAnswers = *prompts,
        .defaults = disk.defaults,
        .microphone = microphone,
        .accessibility = trust,
        .systemSettings = systemSettings,
        .dictationController = [] { return nullptr; },
        .shortcutRecorder = {.clock = clock,
                             .scheduler = scheduler,
                             .random = random,
                             .input = input,
                             .keyboardLayout = nullptr,
                             .beep = {}},
        .relaunch = {},
        .clock = clock,
        .scheduler = scheduler,
        .random = random,
    });
    OnboardingWindow& window = *windows.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.view().goOn();
    MacStep& page = *window.view().macStep();

    // Linux asks no consent for microphones.
    QVERIFY(page.microphoneRow()->isGranted());
    QVERIFY(!page.accessibilityRow()->isGranted());
    // Without a settings application there is no panel to open, which leaves "Check again" as the
    // way to look once more.
    QVERIFY(!page.openSettingsButton()->isVisible());
    QVERIFY(page.checkAgainButton()->isVisible());

    page.accessibilityRow()->allowButton()->click();
    // Asks the launcher first and the page second: this confirms the desktop itself changed, and
    // the next check that the page noticed.
    QTRY_COMPARE(busEnabled(bus.connection()), std::optional(true));
    QTRY_VERIFY_WITH_TIMEOUT(page.accessibilityRow()->isGranted(), 5000);
    QVERIFY(!page.buttonRow()->isVisible());
    // With both permissions granted the polling has to end by itself, while the window is still
    // open.
    QTRY_VERIFY(!window.view().isPolling());
    window.close();
}

int main(int argc, char** argv)
{
    return execOnPrivateDesktop<TestOnboardingOnDesktop>(argc, argv);
}
#include "TestOnboardingOnDesktop.moc"
