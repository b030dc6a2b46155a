// The keychain store on a real Secret Service: a private gnome-keyring daemon on
// the session bus of scripts/test-env.
#include "CoroutineTesting.h"
#include "TestKeyring.h"
#include "TestMain.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "platform/linux/secret/LibsecretSecretStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Takes every call to its path and never answers.
class SilentObject final : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

// How long the test's own marker question waits for its answer.
constexpr int markerTimeoutMs = 2000;

} // namespace

class TestKeychainStoreOnSecretService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void setTwiceLeavesOneItemWithTheSecondValue();
    void failedSetKeepsThePreviousSecret();
    void lockedItemIsAFailureNotAMissingItem();
    void openUnlockPromptHoldsNothingElseUp();
    void textIsStoredAsUtf8();
    void bytesThatAreNotTextAreFoundButNotRead();
    void missingItem();
    void removeDeletesOnlyThatItem();
    void itemStoredByAnotherProgramIsFound();
    void otherServicesAreSeparate();

private:
    static QMap<QString, QString> attributes(const QString& account);

    TestKeyring m_keyring;
    LibsecretSecretStore m_secrets {KeychainStore::serviceName};
    KeychainStore m_keychain {m_secrets};
};

QMap<QString, QString> TestKeychainStoreOnSecretService::attributes(const QString& account)
{
    return {{u"service"_s, KeychainStore::serviceName}, {u"account"_s, account}};
}

void TestKeychainStoreOnSecretService::initTestCase()
{
    TAMSO_START_TEST_KEYRING(m_keyring);
}

void TestKeychainStoreOnSecretService::cleanup()
{
    m_keyring.holdPrompts(false);
    QCOMPARE(m_keyring.unlock(), QString());
    for (const QString& account : {KeychainAccount::endpointToken, KeychainAccount::sonioxMasterKey,
                                   KeychainAccount::installationId, KeychainAccount::legacyInstallationId})
        QCoro::waitFor(m_keychain.remove(account));
}

void TestKeychainStoreOnSecretService::setTwiceLeavesOneItemWithTheSecondValue()
{
    const QString& account = KeychainAccount::endpointToken;
    QCoro::waitFor(m_keychain.set(u"vdk_first_0123456789abcdefghijklmnopqrstu"_s, account));
    QCoro::waitFor(m_keychain.set(u"vdk_second_0123456789abcdefghijklmnopqrst"_s, account));

    QCOMPARE(m_keyring.secrets(attributes(account)), {"vdk_second_0123456789abcdefghijklmnopqrst"});
    QCOMPARE(QCoro::waitFor(m_keychain.get(account)), u"vdk_second_0123456789abcdefghijklmnopqrst"_s);
    QVERIFY(QCoro::waitFor(m_keychain.contains(account)));
}

// Replacing is one step: a store the keyring refuses loses nothing.
void TestKeychainStoreOnSecretService::failedSetKeepsThePreviousSecret()
{
    const QString& account = KeychainAccount::endpointToken;
    QCoro::waitFor(m_keychain.set(u"first"_s, account));
    QCOMPARE(m_keyring.lock(), QString());

    const std::optional<KeychainError> error =
        CoroutineTesting::outcomeOf(m_keychain.set(u"second"_s, account)).as<KeychainError>();
    QVERIFY(error);
    QCOMPARE(error->status(), qint32(SecretStatus::InteractionNotAllowed));
    QCOMPARE(error->description(), u"Cannot create an item in a locked collection"_s);

    QCOMPARE(m_keyring.unlock(), QString());
    QCOMPARE(m_keyring.secrets(attributes(account)), {"first"});
    QCOMPARE(QCoro::waitFor(m_keychain.get(account)), u"first"_s);
}

// The unlock prompt goes unanswered: the item exists but cannot be read, which
// must not look like a missing item. contains() finds it without asking.
void TestKeychainStoreOnSecretService::lockedItemIsAFailureNotAMissingItem()
{
    const QString& account = KeychainAccount::installationId;
    QCoro::waitFor(m_keychain.set(u"8c2f6a3e-6f1d-4b8e-9a55-0e7c1d2b3a4f"_s, account));
    QCOMPARE(m_keyring.lock(), QString());

    const KeychainLookup answer = QCoro::waitFor(m_keychain.lookup(account));
    QVERIFY(answer.isFailed());
    QCOMPARE(answer.error()->status(), qint32(SecretStatus::InteractionNotAllowed));
    QCOMPARE(QCoro::waitFor(m_keychain.get(account)), std::nullopt);
    QVERIFY(QCoro::waitFor(m_keychain.contains(account)));
    QVERIFY(QCoro::waitFor(m_keychain.lookup(KeychainAccount::legacyInstallationId)).isNotFound());
    QCOMPARE(QCoro::waitFor(m_secrets.remove(account)).code, qint32(SecretStatus::InteractionNotAllowed));

    QCOMPARE(m_keyring.unlock(), QString());
    QCOMPARE(QCoro::waitFor(m_keychain.lookup(account)).text(), u"8c2f6a3e-6f1d-4b8e-9a55-0e7c1d2b3a4f"_s);
}

// The user leaves the unlock prompt open: the lookup waits for it while the
// thread that asked goes on. Quitting meanwhile dismisses the prompt instead of
// waiting for an answer that may never come.
void TestKeychainStoreOnSecretService::openUnlockPromptHoldsNothingElseUp()
{
    const QString& account = KeychainAccount::sonioxMasterKey;
    QVERIFY(m_keyring.createItem(attributes(account), u"Soniox master key"_s, "soniox-master-key").isEmpty());
    QCOMPARE(m_keyring.lock(), QString());
    m_keyring.holdPrompts(true);
    const int promptsBefore = m_keyring.promptsOpened();

    auto secrets = std::make_unique<LibsecretSecretStore>(KeychainStore::serviceName);
    KeychainStore keychain(*secrets);
    std::optional<KeychainLookup> answer;
    [](KeychainStore& keychain, std::optional<KeychainLookup>& answer) -> QCoro::Task<> {
        answer = co_await keychain.lookup(KeychainAccount::sonioxMasterKey);
    }(keychain, answer);
    QTRY_COMPARE(m_keyring.promptsOpened(), promptsBefore + 1);

    // The event loop keeps turning while the prompt is open: what is posted
    // now is handled, turn after turn, before any answer.
    int turns = 0;
    const std::function<void()> turn = [&] {
        if (!answer && ++turns < 10)
            QTimer::singleShot(0, turn);
    };
    QTimer::singleShot(0, turn);
    QTRY_COMPARE(turns, 10);
    QVERIFY(!answer);

    // A question of the test's own, just before, that runs out of time after
    // 2 s: destroying the store waits for no prompt, so it ends while that
    // question is still unanswered. The prompt stays open, held, and yet the
    // store goes and the lookup is answered.
    SilentObject silent;
    QDBusConnection markerBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"marker"_s);
    auto closeMarkerBus = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"marker"_s); });
    QVERIFY(markerBus.registerVirtualObject(u"/silent"_s, &silent));
    const QDBusPendingCall unanswered = QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(markerBus.baseService(), u"/silent"_s, u"com.tamso.Test"_s, u"Wait"_s),
        markerTimeoutMs);
    secrets.reset();
    QVERIFY(!unanswered.isFinished());
    QTRY_VERIFY(answer);
    QVERIFY(answer->isFailed());
    QCOMPARE(m_keyring.promptsOpened(), promptsBefore + 1);
}

void TestKeychainStoreOnSecretService::textIsStoredAsUtf8()
{
    const QString text = u"Zürich ✓ \U0001F399"_s;
    QCoro::waitFor(m_keychain.set(text, KeychainAccount::installationId));
    QCOMPARE(m_keyring.secrets(attributes(KeychainAccount::installationId)), {text.toUtf8()});
    QCOMPARE(QCoro::waitFor(m_keychain.get(KeychainAccount::installationId)), text);
}

void TestKeychainStoreOnSecretService::bytesThatAreNotTextAreFoundButNotRead()
{
    const QByteArray bytes("\xFF\xFE", 2);
    QCOMPARE(QCoro::waitFor(m_secrets.store(KeychainAccount::sonioxMasterKey, bytes)), SecretStatus {});
    QCOMPARE(m_keyring.secrets(attributes(KeychainAccount::sonioxMasterKey)), {bytes});

    QVERIFY(QCoro::waitFor(m_keychain.contains(KeychainAccount::sonioxMasterKey)));
    QCOMPARE(QCoro::waitFor(m_keychain.get(KeychainAccount::sonioxMasterKey)), std::nullopt);
    const KeychainLookup found = QCoro::waitFor(m_keychain.lookup(KeychainAccount::sonioxMasterKey));
    QVERIFY(found.isFound());
    QCOMPARE(found.data(), bytes);
}

void TestKeychainStoreOnSecretService::missingItem()
{
    const QString& account = KeychainAccount::legacyInstallationId;
    QVERIFY(!QCoro::waitFor(m_keychain.contains(account)));
    QCOMPARE(QCoro::waitFor(m_keychain.get(account)), std::nullopt);
    QVERIFY(QCoro::waitFor(m_keychain.lookup(account)).isNotFound());
    QCOMPARE(QCoro::waitFor(m_secrets.contains(account)).code, qint32(SecretStatus::ItemNotFound));
    QCOMPARE(QCoro::waitFor(m_secrets.remove(account)).code, qint32(SecretStatus::ItemNotFound));
    QCoro::waitFor(m_keychain.remove(account));
}

void TestKeychainStoreOnSecretService::removeDeletesOnlyThatItem()
{
    QCoro::waitFor(m_keychain.set(u"token"_s, KeychainAccount::endpointToken));
    QCoro::waitFor(m_keychain.set(u"identifier"_s, KeychainAccount::installationId));

    QCOMPARE(QCoro::waitFor(m_secrets.remove(KeychainAccount::endpointToken)), SecretStatus {});
    QVERIFY(m_keyring.secrets(attributes(KeychainAccount::endpointToken)).isEmpty());
    QVERIFY(!QCoro::waitFor(m_keychain.contains(KeychainAccount::endpointToken)));
    QCOMPARE(QCoro::waitFor(m_keychain.get(KeychainAccount::installationId)), u"identifier"_s);
}

// How a vendor master key gets in: stored by hand with a tool such as
// secret-tool, with the service and account attributes only.
void TestKeychainStoreOnSecretService::itemStoredByAnotherProgramIsFound()
{
    const QString error =
        m_keyring.createItem(attributes(KeychainAccount::sonioxMasterKey), u"Soniox master key"_s, "soniox-master-key");
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QVERIFY(QCoro::waitFor(m_keychain.contains(KeychainAccount::sonioxMasterKey)));
    QCOMPARE(QCoro::waitFor(m_keychain.get(KeychainAccount::sonioxMasterKey)), u"soniox-master-key"_s);
}

void TestKeychainStoreOnSecretService::otherServicesAreSeparate()
{
    LibsecretSecretStore other(u"com.tamso.rorev.other"_s);
    QCOMPARE(QCoro::waitFor(other.store(KeychainAccount::installationId, "theirs")), SecretStatus {});
    QCoro::waitFor(m_keychain.set(u"ours"_s, KeychainAccount::installationId));

    QCOMPARE(QCoro::waitFor(other.lookup(KeychainAccount::installationId)).secret, "theirs");
    QCOMPARE(QCoro::waitFor(m_keychain.get(KeychainAccount::installationId)), u"ours"_s);
    QCoro::waitFor(m_keychain.remove(KeychainAccount::installationId));
    QVERIFY(QCoro::waitFor(other.contains(KeychainAccount::installationId)).isSuccess());
    QCOMPARE(QCoro::waitFor(other.remove(KeychainAccount::installationId)), SecretStatus {});
}

TAMSO_TEST_GUILESS_MAIN(TestKeychainStoreOnSecretService)

#include "TestKeychainStoreOnSecretService.moc"
