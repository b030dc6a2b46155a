// The application quits while a meeting recording chosen from its tray menu
// waits for its speech credential: the app itself on the test desktop, a tray
// on the test session bus, and a token endpoint that takes the request and
// never answers.
#include "AppProcess.h"
#include "FileTesting.h"
#include "TestKeyring.h"
#include "TestMain.h"
#include "TestTrayHost.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int timeout = 20000;
const QString recordMeeting = u"Record meeting"_s;
const QString stopMeeting = u"Stop meeting and review"_s;

// Every file under `folder`, as paths relative to it.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files.append(QDir(folder).relativeFilePath(entries.next()));
    files.sort();
    return files;
}

} // namespace

class TestQuitWhileAMeetingStarts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void quitDoesNotWaitForTheCredential();

private:
    TestKeyring m_keyring;
    QTemporaryDir m_home;
    QTcpServer m_tokenEndpoint;
    std::vector<QTcpSocket*> m_heldRequests;
    QProcess m_app;
};

void TestQuitWhileAMeetingStarts::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run inside scripts/test-env");
    QCOMPARE(m_keyring.start(), TestKeyring::Start::Ready);

    // Takes the token request and never answers it.
    QVERIFY(m_tokenEndpoint.listen(QHostAddress::LocalHost));
    connect(&m_tokenEndpoint, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_tokenEndpoint.nextPendingConnection())
            m_heldRequests.push_back(socket);
    });

    // Onboarding done, starting hidden, speech access through that endpoint;
    // the meeting options as they come.
    QVERIFY(writeAppDefaults(
        m_home.filePath(u"config"_s),
        {
            {u"onboarding.completed.v1"_s, true},
            {u"app.startHidden"_s, true},
            {u"soniox.tokenEndpoint"_s, u"https://127.0.0.1:%1/dictation-token"_s.arg(m_tokenEndpoint.serverPort())},
        }));
}

void TestQuitWhileAMeetingStarts::cleanup()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished();
    }
}

void TestQuitWhileAMeetingStarts::quitDoesNotWaitForTheCredential()
{
    TestTrayHost tray;
    QVERIFY2(tray.isRegistered(), "another tray owns the watcher's name");

    startApp(m_app, m_home.path());
    QTRY_COMPARE_WITH_TIMEOUT(tray.items().size(), 1, timeout);
    const QString item = tray.items().constFirst();
    QTRY_VERIFY_WITH_TIMEOUT(TestTrayHost::menuLabels(item, 2000).value_or(QStringList()).contains(recordMeeting),
                             timeout);

    // The recording starts by asking for its credential, which never comes.
    QVERIFY(TestTrayHost::choose(item, recordMeeting, 2000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_heldRequests.empty(), timeout);
    const std::optional<QStringList> labels = TestTrayHost::menuLabels(item, 2000);
    QVERIFY(labels);
    QVERIFY2(labels->contains(stopMeeting), qPrintable(labels->join(u", "_s)));

    // The quit does not wait for the endpoint: the app is gone as soon as it
    // has closed its windows and stores.
    QElapsedTimer quitting;
    quitting.start();
    ::kill(static_cast<pid_t>(m_app.processId()), SIGTERM);
    QVERIFY(m_app.waitForFinished(timeout));
    qInfo("The app exited %lld ms after the quit.", quitting.elapsed());
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    // The request was given up, and nothing of the meeting was stored.
    QTRY_VERIFY_WITH_TIMEOUT(m_heldRequests.back()->state() == QAbstractSocket::UnconnectedState, timeout);
    const QStringList made = filesUnder(m_home.path());
    for (const QString& file : made) {
        QVERIFY2(!file.endsWith(u"meetings.json"_s) && !file.endsWith(u".mp4"_s),
                 qPrintable(file + u" among "_s + made.join(u", "_s)));
    }
}

TAMSO_TEST_GUILESS_MAIN(TestQuitWhileAMeetingStarts)
#include "TestQuitWhileAMeetingStarts.moc"
