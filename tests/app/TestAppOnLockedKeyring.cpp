// The application itself on a desktop whose keyring is locked and whose user
// leaves the unlock prompt open: a dictation waits for its master key, and the
// rest of the app goes on. A private gnome-keyring daemon and a tray on the
// test session bus; the app is a second process.
#include "AppProcess.h"
#include "FileTesting.h"
#include "TestKeyring.h"
#include "TestMain.h"
#include "TestTrayHost.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString startDictation = u"Start Rorev"_s;
const QString stopDictation = u"Stop Rorev"_s;

} // namespace

class TestAppOnLockedKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void menuAndQuitAnswerWhileALookupWaits();

private:
    TestKeyring m_keyring;
    QTemporaryDir m_home;
    QProcess m_app;
};

void TestAppOnLockedKeyring::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run inside scripts/test-env");
    QCOMPARE(m_keyring.start(), TestKeyring::Start::Ready);
    // The vendor's master key, put in by the user: a dictation reads it.
    const QString error =
        m_keyring.createItem({{u"service"_s, u"com.tamso.rorev"_s}, {u"account"_s, u"soniox.masterKey"_s}},
                             u"Soniox master key"_s, "soniox-master-key");
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Onboarding done, starting hidden, nothing typed into other applications.
    QVERIFY(writeAppDefaults(m_home.filePath(u"config"_s), {
                                                               {u"onboarding.completed.v1"_s, true},
                                                               {u"app.startHidden"_s, true},
                                                               {u"dictation.autoInsert"_s, false},
                                                           }));
}

void TestAppOnLockedKeyring::cleanup()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished();
    }
}

void TestAppOnLockedKeyring::menuAndQuitAnswerWhileALookupWaits()
{
    TestTrayHost tray;
    QVERIFY2(tray.isRegistered(), "another tray owns the watcher's name");
    QCOMPARE(m_keyring.lock(), QString());
    m_keyring.holdPrompts(true);

    startApp(m_app, m_home.path());
    QTRY_COMPARE_WITH_TIMEOUT(tray.items().size(), 1, 20000);
    const QString item = tray.items().constFirst();
    QTRY_VERIFY_WITH_TIMEOUT(TestTrayHost::menuLabels(item, 2000).value_or(QStringList()).contains(startDictation),
                             10000);
    const int promptsBefore = m_keyring.promptsOpened();

    // The dictation asks for the master key; the keyring asks the user to unlock it.
    QVERIFY(TestTrayHost::choose(item, startDictation, 2000));
    QTRY_COMPARE_WITH_TIMEOUT(m_keyring.promptsOpened(), promptsBefore + 1, 10000);

    // While the prompt is open, the menu answers and shows the dictation. The prompt is held
    // for as long as the test runs, so an app that waited for it would never answer: the bound
    // only has to outlast a loaded machine.
    const std::optional<QStringList> labels = TestTrayHost::menuLabels(item, 10000);
    QVERIFY2(labels, "the menu did not answer while the keyring prompt was open");
    QVERIFY2(labels->contains(stopDictation), qPrintable(labels->join(u", "_s)));

    // And quitting does not wait for the user to answer the prompt.
    ::kill(static_cast<pid_t>(m_app.processId()), SIGTERM);
    QVERIFY(m_app.waitForFinished(10000));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
}

TAMSO_TEST_GUILESS_MAIN(TestAppOnLockedKeyring)
#include "TestAppOnLockedKeyring.moc"
