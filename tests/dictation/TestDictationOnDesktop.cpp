// Whole dictations on the test desktop: Alt+Space pressed through XTest and
// caught by the global hot key, speech written into the sound server's input,
// our capture, the realtime client on "speech-io" and a loopback speech service,
// credentials minted over HTTPS, and the words typed with XTest into the test
// target app in another process, with the real recording panel on screen. Sounds,
// haptics and the glow are the only stand-ins.
#include "DesktopPanel.h"
#include "IdleCaretGlow.h"
#include "LoopbackHttpsServer.h"
#include "LoopbackRealtimeServer.h"
#include "LoopbackTls.h"
#include "PrivateSessionBus.h"
#include "PulseTesting.h"
#include "SignedInSpeechAccess.h"
#include "SpeechLikePcm.h"
#include "TargetApp.h"
#include "X11InsertionStack.h"
#include "audio/SpeechIoThread.h"
#include "core/HistoryStore.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "dictation/DictationController.h"
#include "dictation/MusicDucking.h"
#include "dictation/ProductSound.h"
#include "dictation/SonioxDictationPipeline.h"
#include "overlay/CaretGlowController.h"
#include "overlay/NotchPanelController.h"
#include "platform/AppPaths.h"
#include "platform/fake/FakeHaptics.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeSoundOutput.h"
#include "platform/linux/atspi/AtspiFocusedElement.h"
#include "platform/linux/dbus/MprisMediaPlayers.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/pulse/GrantedMicrophonePermission.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "shortcut/GlobalHotKey.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int sampleRate = PulseTesting::sampleRate;
constexpr qint64 bytesPerSecond = sampleRate * 2;

QString tokens(const QList<std::pair<QString, bool>>& list, bool finished = false)
{
    QJsonArray array;
    for (const auto& [text, isFinal] : list)
        array.append(QJsonObject {{u"text"_s, text}, {u"is_final"_s, isFinal}});
    QJsonObject message {{u"tokens"_s, array}};
    if (finished)
        message.insert(u"finished"_s, true);
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

const QString spoken = u"Hello world again."_s;

} // namespace

class TestDictationOnDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dictation_data();
    void dictation();
    void connectionLostWhileSpeaking();
    void startFailsWhileAccessibilityIsOff();

private:
    // Everything one dictation needs, made afresh for each.
    struct Application;

    // The user presses Alt+Space, on a connection of its own.
    void pressShortcut();
    // Notes every status in `statuses`, presses the shortcut and waits until the dictation listens.
    bool startByShortcut(QList<DictationStatus>& statuses);
    // Until the dictation has gone through `passed` and now rests in `now`.
    bool waitForStatus(const QList<DictationStatus>& seen, DictationStatus::Kind passed, DictationStatus::Kind now);

    std::unique_ptr<AtspiFocusedElement> m_focus;
    std::unique_ptr<X11InsertionStack> m_x11;
    std::unique_ptr<X11HotKeyGrabber> m_grabber;
    std::unique_ptr<X11Display> m_keyboard;
    TargetApp m_target;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<GlobalHotKey> m_hotKey;
};

struct TestDictationOnDesktop::Application
{
    explicit Application(X11InsertionStack& x11)
        : paths(AppPaths::underRoot(folder.path()))
        , defaults(paths.defaultsFile(), clock)
        , history(paths, clock, [this] { return settings.historyRetention(); })
        , insertion(x11.service)
        , x11(x11)
    {
        QDir(folder.path()).mkpath(u"Sounds"_s);
        for (QStringView name : {ProductSound::startRecording, ProductSound::endRecording}) {
            QFile file(folder.filePath(u"Sounds/"_s + name.toString() + u".wav"_s));
            file.open(QIODevice::WriteOnly);
        }
    }

    QTemporaryDir folder;
    AppPaths paths;
    SystemClock clock;
    QtScheduler scheduler;
    JsonFileUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain {secrets};
    FakeLoginItems loginItems;
    SettingsStore settings {defaults, keychain, loginItems, QString(), {}};
    HistoryStore history;
    MprisMediaPlayers players;
    MusicDucking music {players, [this] {
                            return settings.musicWhileDictating();
                        }};
    FakeSoundOutput soundOutput;
    ProductSound sounds {folder.path(), soundOutput};
    FakeHaptics haptics;
    TextInsertionService& insertion;
    X11InsertionStack& x11;
    TargetApplicationTracker tracker {x11.windows};
    IdleCaretGlow idleGlow {settings, clock, scheduler};
    CaretGlowController& glow = idleGlow.controller;
    DesktopPanel panel {x11.display.get()};

    LoopbackTokenEndpoint tokenEndpoint;
    LoopbackRealtimeServer speechService;
    TrustingNetworkAccessManager network {QList {LoopbackTls::shared()->authority}};
    SpeechIoThread speechIo;
    std::shared_ptr<PulseConnection> pulse = std::make_shared<PulseConnection>(speechIo.thread());
    PulseAudioSourceDirectory audioSources {pulse};
    PulseAudioCaptureBackend captureBackend {pulse};
    GrantedMicrophonePermission microphonePermission;
    SonioxDictationPipeline pipeline {{
        .credentialSources = signedInSpeechAccess(settings, u"vdk_e2e-account-token"_s),
        .configuration = SpeechServiceConfiguration::standard(),
        .network = network,
        .speechIo = speechIo,
        .speechIoScheduler = scheduler,
        .microphonePermission = microphonePermission,
        .audioSources = audioSources,
        .captureBackend = captureBackend,
    }};
    DictationController controller {{
        .settings = settings,
        .history = history,
        .music = music,
        .sounds = sounds,
        .haptics = haptics,
        .accessibility = x11.trust,
        .insertion = insertion,
        .tracker = tracker,
        .clipboard = x11.clipboard,
        .caretGlow = glow,
        .pipeline = pipeline,
        .clock = clock,
        .scheduler = scheduler,
        .makePanel =
            [this](OverlayModel& model) {
                return panel.make(model, {
                                             .settings = settings,
                                             .sources = audioSources,
                                             .actions = {},
                                             .windows = x11.windows,
                                             .probe = x11.probe,
                                             .probeLog = x11.probeLog,
                                             .clock = clock,
                                             .scheduler = scheduler,
                                         });
            },
    }};
};

void TestDictationOnDesktop::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
    m_focus = std::make_unique<AtspiFocusedElement>();
    m_x11 = std::make_unique<X11InsertionStack>(*m_focus);
    QVERIFY2(m_x11->trust.isProcessTrusted(), "no X display with XTEST: run inside scripts/test-env");
    m_grabber = std::make_unique<X11HotKeyGrabber>(m_x11->display.get());
    m_keyboard = X11Display::open();
    QVERIFY(m_keyboard);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    QVERIFY(m_target.start(environment));
    m_target.request(u"activate"_s);
    QVERIFY(m_target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); }));
}

void TestDictationOnDesktop::init()
{
    PulseTesting::drainInputPipe();
    m_target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, QString()}});
    m_target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    m_target.request(u"copy"_s, {{u"formats"_s, QJsonObject {{u"text/plain"_s, u"before"_s}}}});
    m_app = std::make_unique<Application>(*m_x11);
    QVERIFY2(m_app->tokenEndpoint.listen(), qPrintable(m_app->tokenEndpoint.error()));
    QVERIFY(m_app->speechService.listen());
    m_app->tokenEndpoint.setAnswer(
        {200, QJsonDocument(
                  QJsonObject {{u"api_key"_s, u"temp:e2e"_s}, {u"ws_url"_s, m_app->speechService.url().toString()}})
                  .toJson(QJsonDocument::Compact)});
    m_app->settings.setTokenEndpoint(m_app->tokenEndpoint.endpoint());
    m_app->settings.setHistoryEnabled(true);
    // The speech service hears the words as the audio arrives.
    m_app->speechService.answerAfterAudio(bytesPerSecond / 2, {tokens({{u"Hello"_s, false}, {u" wor"_s, false}})});
    m_app->speechService.answerAfterAudio(bytesPerSecond * 3 / 2,
                                          {tokens({{u"Hello"_s, true}, {u" world"_s, true}, {u" again"_s, false}})});
    // The default shortcut, Alt+Space, toggles the dictation.
    m_hotKey = std::make_unique<GlobalHotKey>(
        *m_grabber, [] { return true; }, ShortcutConfiguration(), [this] { m_app->controller.toggle(); });
}

void TestDictationOnDesktop::cleanup()
{
    m_hotKey.reset();
    m_app.reset();
    PulseTesting::drainInputPipe();
}

void TestDictationOnDesktop::pressShortcut()
{
    Display* x = m_keyboard->handle();
    const auto key = [x](const char* name, bool down) {
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, XStringToKeysym(name)), down, CurrentTime);
    };
    key("Alt_L", true);
    key("space", true);
    key("space", false);
    key("Alt_L", false);
    XSync(x, False);
}

bool TestDictationOnDesktop::startByShortcut(QList<DictationStatus>& statuses)
{
    DictationController& controller = m_app->controller;
    connect(&controller, &DictationController::statusChanged, this,
            [&statuses, &controller] { statuses.append(controller.status()); });
    pressShortcut();
    return waitForStatus(statuses, DictationStatus::Preparing, DictationStatus::Listening);
}

bool TestDictationOnDesktop::waitForStatus(const QList<DictationStatus>& seen, DictationStatus::Kind passed,
                                           DictationStatus::Kind now)
{
    return TargetApp::waitUntil(
        [&] {
            return m_app->controller.status().kind() == now
                   && std::any_of(seen.begin(), seen.end(),
                                  [&](const DictationStatus& status) { return status.kind() == passed; });
        },
        20s);
}

void TestDictationOnDesktop::dictation_data()
{
    QTest::addColumn<bool>("autoInsert");
    QTest::addColumn<QStringList>("lastAnswers");
    QTest::addColumn<QStringList>("typedWhileListening");
    QTest::addColumn<QString>("typed");

    const QString lastWords = tokens({{u" again."_s, true}});
    QTest::newRow("typed live, the rest at the stop")
        << true << QStringList {lastWords, tokens({}, true)} << QStringList {u"Hello "_s, u"Hello world "_s} << spoken;
    QTest::newRow("automatic insertion off")
        << false << QStringList {lastWords, tokens({}, true)} << QStringList() << QString();
    QTest::newRow("the service fails during the drain") << true << QStringList {lastWords, u"{\"error_code\":503}"_s}
                                                        << QStringList {u"Hello "_s, u"Hello world "_s} << spoken;
}

void TestDictationOnDesktop::dictation()
{
    QFETCH(bool, autoInsert);
    QFETCH(QStringList, lastAnswers);
    QFETCH(QStringList, typedWhileListening);
    QFETCH(QString, typed);
    Application& app = *m_app;
    app.settings.setAutoInsert(autoInsert);
    app.speechService.answer(LoopbackRealtimeServer::Moment::EndOfAudio, lastAnswers);

    QList<DictationStatus> statuses;
    QVERIFY(startByShortcut(statuses));
    // The panel is up over the target, which keeps the keyboard.
    QVERIFY(app.panel.window && app.panel.window->isVisible());
    QVERIFY(!app.panel.window->isActiveWindow());

    // The user speaks, at the pace of speech, while the words come back.
    const QByteArray speech = speechLikePcm(2500);
    bool fed = false;
    std::unique_ptr<QThread> speaker(QThread::create([&] { fed = PulseTesting::feedInputPipe(speech); }));
    speaker->start();
    for (const QString& text : typedWhileListening) {
        QVERIFY2(m_target.waitForText(u"line"_s, text), qPrintable(m_target.text(u"line"_s)));
        QCOMPARE(app.controller.status(), DictationStatus(DictationStatus::Listening));
    }
    QVERIFY(TargetApp::waitUntil([&] { return speaker->isFinished(); }, 20s));
    QVERIFY(fed);
    QVERIFY(TargetApp::waitUntil([&] { return app.controller.overlay().finalText() == u"Hello world "_s; }, 10s));

    const qint64 wordsBefore = app.settings.usageWords();
    pressShortcut();
    QVERIFY(waitForStatus(statuses, DictationStatus::Finishing, DictationStatus::Idle));
    QCOMPARE(m_target.settledText(u"line"_s, 500ms), typed);
    QVERIFY(TargetApp::waitUntil(
        [&] {
            return m_target.request(u"clipboard"_s).value(u"formats"_s).toObject().value(u"text/plain"_s) == spoken;
        },
        5s));
    QVERIFY(app.soundOutput.events().contains(u"play end-recording.wav"_s));
    QCOMPARE(app.settings.usageWords(), wordsBefore + 3);
    QVERIFY(app.settings.usageSeconds() > 0);

    // The history, as it is on disk.
    QFile historyFile(app.history.filePath());
    QVERIFY(historyFile.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(historyFile.readAll()).array();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()[u"text"_s].toString(), spoken);
    QCOMPARE(entries.first()[u"mode"_s].toString(), u"clean"_s);

    // What the speech service saw: the configuration first, audio with signal in
    // it, the end of audio, and a normal close.
    QVERIFY(TargetApp::waitUntil([&] { return app.speechService.latest()->disconnected; }, 10s));
    QCOMPARE(app.speechService.connections().size(), 1);
    const RealtimeConnection& connection = *app.speechService.latest();
    const QStringList violations =
        LoopbackRealtimeServer::violations(connection, u"temp:e2e"_s, RealtimeTranscriptionOptions {});
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(u'\n')));
    const QByteArray audio = connection.binaryPayloads().join();
    QVERIFY2(audio.size() >= speech.size() * 9 / 10, qPrintable(QString::number(audio.size())));
    QVERIFY2(PulseTesting::rms(audio) > 0.02, qPrintable(QString::number(PulseTesting::rms(audio))));
    QCOMPARE(connection.countOf(RealtimeFrame::Text), 2);
    QCOMPARE(connection.frames.constLast().kind, RealtimeFrame::Close);
    QCOMPARE(connection.frames.constLast().closeCode, quint16(1000));
    QVERIFY(app.tokenEndpoint.violations().isEmpty());
}

// The connection drops while the user speaks: nothing more is typed, and every
// word heard, typed or not yet, is on the clipboard and in the history.
void TestDictationOnDesktop::connectionLostWhileSpeaking()
{
    Application& app = *m_app;
    QList<DictationStatus> statuses;
    QVERIFY(startByShortcut(statuses));
    const QByteArray speech = speechLikePcm(2500);
    std::unique_ptr<QThread> speaker(QThread::create([&] { PulseTesting::feedInputPipe(speech); }));
    speaker->start();
    QVERIFY2(m_target.waitForText(u"line"_s, u"Hello world "_s), qPrintable(m_target.text(u"line"_s)));
    QVERIFY(TargetApp::waitUntil([&] { return app.controller.overlay().partialText() == u"again"_s; }, 10s));

    app.speechService.dropConnection();
    QVERIFY(TargetApp::waitUntil([&] { return app.controller.status().kind() == DictationStatus::Failed; }, 10s));
    QVERIFY2(app.controller.status().message().startsWith(u"Copied — "_s),
             qPrintable(app.controller.status().message()));
    QVERIFY(TargetApp::waitUntil([&] { return speaker->isFinished(); }, 20s));

    const QString heard = u"Hello world again"_s;
    QVERIFY(TargetApp::waitUntil(
        [&] { return m_target.request(u"clipboard"_s).value(u"formats"_s).toObject().value(u"text/plain"_s) == heard; },
        5s));
    QCOMPARE(m_target.settledText(u"line"_s, 500ms), u"Hello world "_s);
    QFile historyFile(app.history.filePath());
    QVERIFY(historyFile.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(historyFile.readAll()).array();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()[u"text"_s].toString(), heard);
}

void TestDictationOnDesktop::startFailsWhileAccessibilityIsOff()
{
    // As a desktop starts: its assistive-technology bus is off.
    PrivateSessionBus bus(PrivateSessionBus::Services::desktop);
    QVERIFY(bus.start());
    X11InsertionStack x11(*m_focus, {}, X11InsertionStack::Access::asTheDesktopHasIt, bus.connection());
    QVERIFY(x11.display);
    QVERIFY(!x11.trust.isProcessTrusted());
    Application app(x11);
    QVERIFY2(app.tokenEndpoint.listen(), qPrintable(app.tokenEndpoint.error()));
    app.settings.setTokenEndpoint(app.tokenEndpoint.endpoint());
    QVERIFY(app.settings.autoInsert());

    app.controller.toggle();

    const QString turnOnAccessibility =
        u"Turn on Accessibility in Tamso Rorev's settings (Settings → Rorev → Enable Accessibility)."_s;
    QVERIFY(TargetApp::waitUntil([&] { return app.controller.status().kind() == DictationStatus::Failed; }, 10s));
    QCOMPARE(app.controller.status(), DictationStatus::failed(turnOnAccessibility));
    QVERIFY(app.tokenEndpoint.requests().isEmpty());
    QVERIFY(!app.soundOutput.events().contains(u"play start-recording.wav"_s));
}

QTEST_MAIN(TestDictationOnDesktop)
#include "TestDictationOnDesktop.moc"
