// Speech credentials as the app reads them, on a real Secret Service: a private
// gnome-keyring daemon on the session bus of scripts/test-env, with no default
// collection, as on desktops that never made one (openbox, i3, many Xfce setups).
#include "CoroutineTesting.h"
#include "FileTesting.h"
#include "LoopbackHttpsServer.h"
#include "LoopbackTls.h"
#include "TaskOutcome.h"
#include "TestKeyring.h"
#include "TestMain.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "core/TamsoInstallationIdentity.h"
#include "platform/AppPaths.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/secret/LibsecretSecretStore.h"
#include "speech/SonioxCredentialProvider.h"
#include "speech/SpeechCredentialSources.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCredentialsOnSecretService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tryOutsWithoutADefaultKeyringAskForNoPassword();

private:
    TestKeyring m_keyring;
};

void TestCredentialsOnSecretService::initTestCase()
{
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
    TAMSO_START_TEST_KEYRING_WITH(m_keyring, TestKeyring::DefaultCollection::None);
}

// Each dictation without an account sends the installation's identifier. It
// used to be stored in the keychain at each one, which on such a desktop asks
// for the password of a new keyring every time.
void TestCredentialsOnSecretService::tryOutsWithoutADefaultKeyringAskForNoPassword()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const AppPaths paths = AppPaths::underRoot(home.path());
    VirtualClock clock;
    JsonFileUserDefaults defaults(paths.defaultsFile(), clock);
    LoopbackTokenEndpoint endpoint;
    QVERIFY2(endpoint.listen(), qPrintable(endpoint.error()));
    endpoint.setAnswer({200, R"({"api_key":"temp-1","ws_url":"wss://rt.example.test/transcribe-websocket"})"});
    defaults.set(u"soniox.tokenEndpoint"_s, endpoint.endpoint());

    LibsecretSecretStore secrets(KeychainStore::serviceName);
    KeychainStore keychain(secrets);
    FakeLoginItems loginItems;
    SettingsStore settings(defaults, keychain, loginItems, QString(), nullptr);
    TamsoInstallationIdentity installation(TamsoInstallationIdentity::defaultFilePath(paths), keychain, clock);
    TrustingNetworkAccessManager network(QList {LoopbackTls::shared()->authority});
    SpeechServiceConfiguration configuration = SpeechServiceConfiguration::standard();

    for (int dictation = 1; dictation <= 5; ++dictation) {
        const SonioxCredentialProvider provider(SpeechCredentialSources::fromStores(settings, keychain, installation),
                                                configuration, network, clock);
        const TaskOutcome<SonioxTemporaryCredential> outcome = TaskTesting::await(provider.mint());
        QVERIFY2(outcome.value, qPrintable(outcome.errorDescription().value_or(u"no error text"_s)));
    }

    QCOMPARE(m_keyring.promptsOpened(), 0);
    QCOMPARE(endpoint.requests().size(), 5);
    QSet<QByteArray> sent;
    for (const RecordedRequest& request : endpoint.requests())
        sent.insert(request.header("X-Tamso-Installation").value_or(QByteArray()));
    QCOMPARE(sent.size(), 1);
    QFile file(installation.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), *sent.cbegin() + '\n');
    QCOMPARE(fileMode(installation.filePath()), mode_t(0600));
    QVERIFY(
        m_keyring.secrets({{u"service"_s, KeychainStore::serviceName}, {u"account"_s, KeychainAccount::installationId}})
            .isEmpty());

    // What the identifier's way through the keychain did here: storing anything
    // asks for a new keyring's password (refused by the prompter of this test).
    QVERIFY(CoroutineTesting::outcomeOf(keychain.set(u"identifier"_s, KeychainAccount::installationId)).threw());
    QCOMPARE(m_keyring.promptsOpened(), 1);
}

TAMSO_TEST_GUILESS_MAIN(TestCredentialsOnSecretService)

#include "TestCredentialsOnSecretService.moc"
