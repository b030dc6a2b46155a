// Onboarding's try-out on the test desktop: the real onboarding window on its
// try-out page, speech written into the sound server's input, our capture, the
// realtime client on "speech-io" and a loopback speech service, the free
// test's credential minted over HTTPS, and the real recording panel on screen,
// while the test target app in another process keeps the keyboard. Sounds,
// haptics, the glow, the browser and the prompt's desk are the only stand-ins.
#include "DesktopDictation.h"
#include "PromptFakes.h"
#include "PulseTesting.h"
#include "SpeechLikePcm.h"
#include "TargetApp.h"
#include "TestMain.h"
#include "core/TamsoAccountStore.h"
#include "design/FlagImageCache.h"
#include "design/FontRegistrar.h"
#include "design/TamsoButton.h"
#include "design/TamsoLabel.h"
#include "onboarding/NoticeRow.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/OnboardingWindow.h"
#include "onboarding/OnboardingWindowController.h"
#include "onboarding/TryStep.h"
#include "platform/fake/FakeNativeInputTranslator.h"
#include "platform/fake/FakeSystemSettings.h"
#include "platform/fake/FakeWebAuthSession.h"
#include "platform/linux/atspi/AtspiFocusedElement.h"
#include "platform/linux/x11/X11CompositingManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A new user's credentials: no account token and no master key, so the token
// endpoint mints the one free test for this installation.
SpeechCredentialSources freeTestAccess(SettingsStore& settings)
{
    return SpeechCredentialSources {
        .region = [&settings] { return settings.region(); },
        .storedTokenEndpoint = [&settings] { return settings.tokenEndpoint(); },
        .accountToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        .masterKey = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        .installationIdentifier = []() -> QCoro::Task<QString> { co_return u"0b7f1c52-2f4e-4a4b-9a57-3c8c1f4d2e10"_s; },
        .markFirstTrialUsed = [&settings] { settings.setFirstTrialUsed(true); },
    };
}

const QString spoken = u"Hello world again."_s;

} // namespace

class TestTryOutOnDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tryOut();
    void closingTheWindowCancels();

private:
    // Everything the app needs for one try-out, made afresh for each.
    struct Application;

    // The window on its try-out page, with the target app in front of it holding the keyboard.
    bool openOnTryOutPage();
    QString clipboard();

    std::unique_ptr<AtspiFocusedElement> m_focus;
    std::unique_ptr<X11InsertionStack> m_x11;
    TargetApp m_target;
    std::unique_ptr<Application> m_app;
};

// The app as it dictates on the desktop, with onboarding's window over it.
struct TestTryOutOnDesktop::Application : DesktopDictation
{
    explicit Application(X11InsertionStack& x11)
        : DesktopDictation(x11, freeTestAccess)
    {
    }

    OnboardingView::Dependencies onboarding()
    {
        return OnboardingView::Dependencies {
            .settings = settings,
            .account = account,
            .flags = flags,
            .compositor = compositor,
            .promptAnswers = *prompts,
            .defaults = defaults,
            .microphone = microphonePermission,
            .accessibility = x11.trust,
            .systemSettings = systemSettings,
            .dictationController = [this] { return &controller; },
            .shortcutRecorder =
                {
                    .clock = clock,
                    .scheduler = scheduler,
                    .random = random,
                    .input = input,
                    .keyboardLayout = nullptr,
                    .beep = {},
                },
            .relaunch = {},
            .clock = clock,
            .scheduler = scheduler,
            .random = random,
        };
    }

    FakeWebAuthSession browser;
    TamsoAccountStore account {settings, defaults, browser, scheduler, AppInfo::standard()};
    FlagImageCache flags {QStringLiteral(TAMSO_RESOURCE_DIR)};
    X11CompositingManager compositor {x11.display.get()};
    VirtualClock promptClock;
    PromptFakes promptDesk {promptClock};
    std::unique_ptr<MeetingPromptController> prompts = promptDesk.make();
    FakeSystemSettings systemSettings;
    FakeNativeInputTranslator input;
    QRandomGenerator random {37};
    OnboardingWindowController windows {onboarding()};
};

void TestTryOutOnDesktop::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
    m_focus = std::make_unique<AtspiFocusedElement>();
    m_x11 = std::make_unique<X11InsertionStack>(*m_focus);
    QVERIFY2(m_x11->trust.isProcessTrusted(), "no X display with XTEST: run inside scripts/test-env");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    QVERIFY(m_target.start(environment));
}

void TestTryOutOnDesktop::init()
{
    PulseTesting::drainInputPipe();
    m_target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, QString()}});
    m_target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    m_target.request(u"copy"_s, {{u"formats"_s, QJsonObject {{u"text/plain"_s, u"before"_s}}}});
    m_app = std::make_unique<Application>(*m_x11);
    const QString failed = m_app->serve();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    m_app->settings.setHistoryEnabled(true);
    m_app->hearHelloWorldAgain();
    m_app->speechService.answer(LoopbackRealtimeServer::Moment::EndOfAudio,
                                {DesktopDictation::tokens({{u" again."_s, true}}), DesktopDictation::tokens({}, true)});
}

void TestTryOutOnDesktop::cleanup()
{
    if (m_app)
        m_app->windows.window()->close();
    m_app.reset();
    PulseTesting::drainInputPipe();
}

bool TestTryOutOnDesktop::openOnTryOutPage()
{
    OnboardingWindow& window = *m_app->windows.window();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    while (window.view().step() < 3)
        window.view().goOn();
    // The user went back to the editor: it keeps the keyboard while they click the page.
    m_target.request(u"activate"_s);
    return m_target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); });
}

QString TestTryOutOnDesktop::clipboard()
{
    return m_target.request(u"clipboard"_s).value(u"formats"_s).toObject().value(u"text/plain"_s).toString();
}

void TestTryOutOnDesktop::tryOut()
{
    Application& app = *m_app;
    QVERIFY(openOnTryOutPage());
    OnboardingView& view = app.windows.window()->view();
    TryStep& page = *view.tryStep();
    QVERIFY(page.connectionReady());
    QVERIFY(!app.settings.firstTrialUsed());
    const QList<QJsonObject> eventsBefore = m_target.events();

    QCOMPARE(page.tryButton()->text(), u"Start speaking"_s);
    QTest::mouseClick(page.tryButton(), Qt::LeftButton);
    QVERIFY(TargetApp::waitUntil([&] { return app.controller.status().kind() == DictationStatus::Listening; }, 20s));
    QVERIFY(app.controller.isOnboardingTrial());
    // The real recording panel is up; the editor keeps the keyboard.
    QVERIFY(app.panel.window && app.panel.window->isVisible());
    QVERIFY(!app.panel.window->isActiveWindow());
    // The free test's credential is minted: the test is used from now on.
    QVERIFY(app.settings.firstTrialUsed());
    QVERIFY(!page.connectionReady());

    const QByteArray speech = speechLikePcm(2500);
    bool fed = false;
    std::unique_ptr<QThread> speaker(QThread::create([&] { fed = PulseTesting::feedInputPipe(speech); }));
    speaker->start();
    for (const QString& heard : {u"Hello wor"_s, u"Hello world again"_s}) {
        QVERIFY2(TargetApp::waitUntil([&] { return page.transcriptLabel()->text() == heard; }, 20s),
                 qPrintable(page.transcriptLabel()->text()));
        QVERIFY(page.listeningLabel()->isVisible());
        QCOMPARE(page.tryButton()->text(), u"Stop test"_s);
        QVERIFY(page.tryButton()->isEnabled());
        QVERIFY(!view.footer()->primaryButton()->isEnabled());
    }
    QVERIFY(TargetApp::waitUntil([&] { return speaker->isFinished(); }, 20s));
    QVERIFY(fed);

    QTest::mouseClick(page.tryButton(), Qt::LeftButton);
    QVERIFY(TargetApp::waitUntil([&] { return app.controller.status().kind() == DictationStatus::Idle; }, 20s));
    QCOMPARE(page.transcriptLabel()->text(), spoken);
    QVERIFY(TargetApp::waitUntil([&] { return clipboard() == spoken; }, 5s));
    // Nothing was typed anywhere.
    QCOMPARE(m_target.settledText(u"line"_s, 500ms), QString());
    for (qsizetype event = eventsBefore.size(); event < m_target.events().size(); ++event)
        QVERIFY(m_target.events().at(event).value(u"event"_s) != u"text"_s);
    // Counted, but not kept.
    QCOMPARE(app.settings.usageWords(), 3);
    QVERIFY(app.settings.usageSeconds() > 0);
    QFile historyFile(app.history.filePath());
    if (historyFile.open(QIODevice::ReadOnly))
        QVERIFY(QJsonDocument::fromJson(historyFile.readAll()).array().isEmpty());
    QVERIFY(app.history.entries().isEmpty());

    // The free test is used: the page says so, and the transcript keeps the button pressable.
    QVERIFY(page.noticeRow());
    QCOMPARE(page.noticeRow()->text(),
             u"Your free test has been used. Go back one step and link a free Tamso account to keep going."_s);
    QVERIFY(page.tryButton()->isEnabled());
    QCOMPARE(page.tryButton()->text(), u"Start speaking"_s);
    QVERIFY(view.footer()->primaryButton()->isEnabled());
    QVERIFY(app.tokenEndpoint.violations().isEmpty());
}

void TestTryOutOnDesktop::closingTheWindowCancels()
{
    Application& app = *m_app;
    QVERIFY(openOnTryOutPage());
    TryStep& page = *app.windows.window()->view().tryStep();
    QTest::mouseClick(page.tryButton(), Qt::LeftButton);
    QVERIFY(TargetApp::waitUntil([&] { return app.controller.status().kind() == DictationStatus::Listening; }, 20s));
    const QByteArray speech = speechLikePcm(1200);
    std::unique_ptr<QThread> speaker(QThread::create([&] { PulseTesting::feedInputPipe(speech); }));
    speaker->start();
    QVERIFY2(TargetApp::waitUntil([&] { return page.transcriptLabel()->text() == u"Hello wor"_s; }, 20s),
             qPrintable(page.transcriptLabel()->text()));

    app.windows.window()->close();
    QVERIFY(TargetApp::waitUntil([&] { return !app.controller.status().isActive(); }, 10s));
    QVERIFY(!app.controller.isOnboardingTrial());
    QVERIFY(TargetApp::waitUntil([&] { return speaker->isFinished(); }, 20s));
    // Nothing delivered, nothing counted.
    QTest::qWait(500);
    QCOMPARE(clipboard(), u"before"_s);
    QCOMPARE(app.settings.usageWords(), 0);
    QCOMPARE(m_target.settledText(u"line"_s, 300ms), QString());
}

TAMSO_TEST_MAIN(TestTryOutOnDesktop)
#include "TestTryOutOnDesktop.moc"
