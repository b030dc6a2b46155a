// The application quits while a dictation has the user's music paused: the
// app itself on the test desktop, a stand-in player on the test bus, and a
// token endpoint that never answers, so the dictation is still starting.
#include "AppProcess.h"
#include "TestKeyring.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int timeout = 10000;
const QString spotifyBus = u"org.mpris.MediaPlayer2.spotify"_s;

} // namespace

class TestQuitDuringDictation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void quitPutsTheMusicBackAndCancels();

private:
    // Presses the default shortcut, Alt+Space, as the user would.
    void pressShortcut();

    TestKeyring m_keyring;
    QTemporaryDir m_home;
    QTcpServer m_tokenEndpoint;
    std::vector<QTcpSocket*> m_heldRequests;
    Display* m_display = nullptr;
};

void TestQuitDuringDictation::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run inside scripts/test-env");
    m_display = XOpenDisplay(nullptr);
    QVERIFY2(m_display, "no X display: run inside scripts/test-env");
    QCOMPARE(m_keyring.start(), TestKeyring::Start::Ready);

    // Takes the token request and never answers it.
    QVERIFY(m_tokenEndpoint.listen(QHostAddress::LocalHost));
    connect(&m_tokenEndpoint, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_tokenEndpoint.nextPendingConnection())
            m_heldRequests.push_back(socket);
    });

    // Onboarding done, starting hidden, speech access configured. Automatic
    // insertion is off so the start does not depend on Accessibility; the
    // music setting stays the default, pause.
    const QString config = m_home.filePath(u"config/tamso-rorev"_s);
    QVERIFY(QDir().mkpath(config));
    QFile defaults(config + u"/defaults.json"_s);
    QVERIFY(defaults.open(QIODevice::WriteOnly));
    const QString endpoint = u"https://127.0.0.1:%1/dictation-token"_s.arg(m_tokenEndpoint.serverPort());
    defaults.write(QJsonDocument(QJsonObject {
                                     {u"onboarding.completed.v1"_s, true},
                                     {u"app.startHidden"_s, true},
                                     {u"soniox.tokenEndpoint"_s, endpoint},
                                     {u"dictation.autoInsert"_s, false},
                                 })
                       .toJson());
}

void TestQuitDuringDictation::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void TestQuitDuringDictation::pressShortcut()
{
    const auto key = [this](KeySym symbol, bool down) {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, symbol), down ? True : False, CurrentTime);
    };
    key(XK_Alt_L, true);
    key(XK_space, true);
    key(XK_space, false);
    key(XK_Alt_L, false);
    XSync(m_display, False);
}

void TestQuitDuringDictation::quitPutsTheMusicBackAndCancels()
{
    QProcess player;
    player.start(QStringLiteral(TAMSO_FAKE_MPRIS_PLAYER), {spotifyBus, u"Playing"_s, u"0.8"_s});
    QByteArray said;
    const auto playerSaid = [&](const QByteArray& line) {
        player.waitForReadyRead(50);
        said += player.readAllStandardOutput();
        return said.contains(line + '\n');
    };
    QTRY_VERIFY_WITH_TIMEOUT(playerSaid("ready"), timeout);

    QProcess app;
    startApp(app, m_home.path());
    // The app is the instance once it owns the well-known name.
    const auto bus = QDBusConnection::sessionBus().interface();
    QTRY_VERIFY_WITH_TIMEOUT(bus->servicePid(u"com.tamso.rorev"_s).value() == uint(app.processId()), timeout);

    // The shortcut works once start-up has registered it: press until the
    // dictation starts (it pauses the music, then asks for a key), then never
    // again, as a second press would stop it.
    const auto started = [&] {
        return !m_heldRequests.empty() || playerSaid("Pause");
    };
    for (int attempt = 0; attempt < 5 && !started(); ++attempt) {
        pressShortcut();
        QTest::qWaitFor(started, 3000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_heldRequests.empty(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(playerSaid("Pause"), timeout);
    QVERIFY(!said.contains("Play\n"));

    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(timeout));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    // Told to play before the app went; the key request was given up.
    QVERIFY2(playerSaid("Play"), said.constData());
    QTRY_VERIFY_WITH_TIMEOUT(m_heldRequests.back()->state() == QAbstractSocket::UnconnectedState, timeout);

    player.closeWriteChannel();
    QVERIFY(player.waitForFinished(timeout));
}

TAMSO_TEST_GUILESS_MAIN(TestQuitDuringDictation)
#include "TestQuitDuringDictation.moc"
