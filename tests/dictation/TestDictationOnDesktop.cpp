// Whole dictations on the test desktop: Alt+Space pressed through XTest and
// caught by the global hot key, speech written into the sound server's input,
// our capture, the realtime client on "speech-io" and a loopback speech service,
// credentials minted over HTTPS, and the words typed with XTest into the test
// target app in another process, with the real recording panel on screen. Sounds,
// haptics and the glow are the only stand-ins.
#include "DesktopDictation.h"
#include "PrivateSessionBus.h"
#include "PulseTesting.h"
#include "SignedInSpeechAccess.h"
#include "SpeechLikePcm.h"
#include "TargetApp.h"
#include "TestMain.h"
#include "platform/linux/atspi/AtspiFocusedElement.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "shortcut/GlobalHotKey.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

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
    void chineseIntoABusyTarget();
    void startFailsWhileAccessibilityIsOff();

private:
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
    std::unique_ptr<DesktopDictation> m_app;
    std::unique_ptr<GlobalHotKey> m_hotKey;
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
    m_app = std::make_unique<DesktopDictation>(
        *m_x11, [](SettingsStore& settings) { return signedInSpeechAccess(settings, u"vdk_e2e-account-token"_s); });
    const QString failed = m_app->serve();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    m_app->settings.setHistoryEnabled(true);
    m_app->hearHelloWorldAgain();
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

    const QString lastWords = DesktopDictation::tokens({{u" again."_s, true}});
    QTest::newRow("typed live, the rest at the stop")
        << true << QStringList {lastWords, DesktopDictation::tokens({}, true)}
        << QStringList {u"Hello "_s, u"Hello world "_s} << spoken;
    QTest::newRow("automatic insertion off")
        << false << QStringList {lastWords, DesktopDictation::tokens({}, true)} << QStringList() << QString();
    QTest::newRow("the service fails during the drain") << true << QStringList {lastWords, u"{\"error_code\":503}"_s}
                                                        << QStringList {u"Hello "_s, u"Hello world "_s} << spoken;
}

void TestDictationOnDesktop::dictation()
{
    QFETCH(bool, autoInsert);
    QFETCH(QStringList, lastAnswers);
    QFETCH(QStringList, typedWhileListening);
    QFETCH(QString, typed);
    DesktopDictation& app = *m_app;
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

// A dictation in Chinese holds more different characters than the keyboard's spare
// keys can carry at once, and the target reads its keys late (as a busy application
// does): every character still arrives as it was said.
void TestDictationOnDesktop::chineseIntoABusyTarget()
{
    DesktopDictation& app = *m_app;
    QString chinese;
    for (char32_t c = U'人'; chinese.size() < 100; c += 11) {
        chinese.append(QChar(c));
    }
    app.speechService.answer(LoopbackRealtimeServer::Moment::EndOfAudio,
                             {DesktopDictation::tokens({{chinese, true}}), DesktopDictation::tokens({}, true)});
    m_target.request(u"holdEvery"_s, {{u"keys"_s, 10}, {u"ms"_s, 500}});
    const auto readPromptly = qScopeGuard([this] { m_target.request(u"holdEvery"_s, {{u"keys"_s, 0}}); });

    QList<DictationStatus> statuses;
    QVERIFY(startByShortcut(statuses));
    QVERIFY(PulseTesting::feedInputPipe(speechLikePcm(2500)));
    QVERIFY(TargetApp::waitUntil([&] { return app.controller.overlay().finalText() == u"Hello world "_s; }, 10s));
    pressShortcut();
    QVERIFY(waitForStatus(statuses, DictationStatus::Finishing, DictationStatus::Idle));

    QFile historyFile(app.history.filePath());
    QVERIFY(historyFile.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(historyFile.readAll()).array();
    QCOMPARE(entries.size(), 1);
    const QString said = entries.first()[u"text"_s].toString();
    QVERIFY2(said.contains(chinese), qPrintable(said));
    // The target reads its keys late, and tells its text once it has read all
    // it had waiting (two seconds for the last twenty characters): the typing
    // is judged once the text is what was said, or could not become it.
    const bool typedWhole = m_target.waitForText(u"line"_s, said, 60s);
    const QString typed = m_target.text(u"line"_s);
    qsizetype same = 0;
    while (same < typed.size() && same < said.size() && typed.at(same) == said.at(same))
        ++same;
    QVERIFY2(typedWhole, qPrintable(u"%1 characters typed of %2 said, the same up to %3: typed \"%4\", said \"%5\""_s
                                        .arg(typed.size())
                                        .arg(said.size())
                                        .arg(same)
                                        .arg(typed.mid(same, 20), said.mid(same, 20))));
    // And nothing after it.
    QCOMPARE(m_target.settledText(u"line"_s, 1s), said);
}

// The connection drops while the user speaks: nothing more is typed, and every
// word heard, typed or not yet, is on the clipboard and in the history.
void TestDictationOnDesktop::connectionLostWhileSpeaking()
{
    DesktopDictation& app = *m_app;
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
    DesktopDictation app(
        x11, [](SettingsStore& settings) { return signedInSpeechAccess(settings, u"vdk_e2e-account-token"_s); });
    const QString failed = app.serve();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(app.settings.autoInsert());

    app.controller.toggle();

    const QString turnOnAccessibility =
        u"Turn on Accessibility in Tamso Rorev's settings (Settings → Rorev → Enable Accessibility)."_s;
    QVERIFY(TargetApp::waitUntil([&] { return app.controller.status().kind() == DictationStatus::Failed; }, 10s));
    QCOMPARE(app.controller.status(), DictationStatus::failed(turnOnAccessibility));
    QVERIFY(app.tokenEndpoint.requests().isEmpty());
    QVERIFY(!app.soundOutput.events().contains(u"play start-recording.wav"_s));
}

TAMSO_TEST_MAIN(TestDictationOnDesktop)
#include "TestDictationOnDesktop.moc"
