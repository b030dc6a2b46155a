// Which credentials the settings see, on a real Secret Service: a private
// gnome-keyring daemon on the session bus of scripts/test-env.
#include "TestKeyring.h"
#include "TestMain.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/InMemoryUserDefaults.h"
#include "platform/linux/secret/LibsecretSecretStore.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestSettingsStoreOnSecretService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void masterKeyStoredByAnotherProgram();
    void endpointTokenIsKeptInTheKeyring();

private:
    static QMap<QString, QString> attributes(const QString& account);
    std::unique_ptr<SettingsStore> start(const QString& configuredEndpoint = {});

    TestKeyring m_keyring;
    LibsecretSecretStore m_secrets {KeychainStore::serviceName};
    KeychainStore m_keychain {m_secrets};
    InMemoryUserDefaults m_defaults;
    FakeLoginItems m_loginItems;
};

QMap<QString, QString> TestSettingsStoreOnSecretService::attributes(const QString& account)
{
    return {{u"service"_s, KeychainStore::serviceName}, {u"account"_s, account}};
}

std::unique_ptr<SettingsStore> TestSettingsStoreOnSecretService::start(const QString& configuredEndpoint)
{
    auto store = std::make_unique<SettingsStore>(m_defaults, m_keychain, m_loginItems, configuredEndpoint, nullptr);
    // The keychain answers on its own thread; the event loop brings the answer.
    if (!QTest::qWaitFor([&store] { return store->keychainChecked(); }, 10000))
        qWarning("the keychain did not answer within 10 s");
    return store;
}

void TestSettingsStoreOnSecretService::initTestCase()
{
    TAMSO_START_TEST_KEYRING(m_keyring);
}

void TestSettingsStoreOnSecretService::cleanup()
{
    QCOMPARE(m_keyring.unlock(), QString());
    QCoro::waitFor(m_keychain.remove(KeychainAccount::endpointToken));
    QCoro::waitFor(m_keychain.remove(KeychainAccount::sonioxMasterKey));
}

// The user puts the vendor's master key in with a tool such as secret-tool. It
// is seen at start even while the keyring is locked, without asking to unlock,
// and ignored while a token endpoint is in effect.
void TestSettingsStoreOnSecretService::masterKeyStoredByAnotherProgram()
{
    QVERIFY(!start()->hasMasterKey());

    const QString error =
        m_keyring.createItem(attributes(KeychainAccount::sonioxMasterKey), u"Soniox master key"_s, "soniox-master-key");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(start()->hasMasterKey());
    QVERIFY(!start(u"https://tokens.example.com/dictation-token"_s)->hasMasterKey());

    QCOMPARE(m_keyring.lock(), QString());
    QVERIFY(start()->hasMasterKey());
}

void TestSettingsStoreOnSecretService::endpointTokenIsKeptInTheKeyring()
{
    const auto store = start();
    QVERIFY(!store->hasEndpointToken());

    QCoro::waitFor(store->saveEndpointToken(u"  vdk_0123456789abcdef\n"_s));
    QVERIFY(store->hasEndpointToken());
    QCOMPARE(m_keyring.secrets(attributes(KeychainAccount::endpointToken)), {"vdk_0123456789abcdef"});
    QVERIFY(start()->hasEndpointToken());

    QCoro::waitFor(store->saveEndpointToken(u" \n "_s));
    QVERIFY(!store->hasEndpointToken());
    QVERIFY(m_keyring.secrets(attributes(KeychainAccount::endpointToken)).isEmpty());
    QVERIFY(!start()->hasEndpointToken());
}

TAMSO_TEST_GUILESS_MAIN(TestSettingsStoreOnSecretService)

#include "TestSettingsStoreOnSecretService.moc"
