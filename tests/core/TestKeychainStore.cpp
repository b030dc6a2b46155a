/*
 * Checks the keychain layer against a fake secret store, so that success, a missing item and a
 * refusal can each be produced at will. A test either acts through the keychain and then looks at
 * the fake, or plants items and failures in the fake and looks at what the keychain makes of them.
 * Both objects are made anew before each test function and each data row, so no item or planted
 * failure carries over. Asynchronous calls are run to their end with QCoro::waitFor();
 * CoroutineTesting::outcomeOf() takes its place where an exception is expected.
 */
#include "CoroutineTesting.h"
#include "TestMain.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "platform/fake/FakeSecretStore.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Operation = FakeSecretStore::Operation;

class TestKeychainStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void setGetContainsRemove();
    void setKeepsTheTextAsUtf8();
    void setReplacesTheItem();
    void failedSetKeepsThePreviousSecret();
    void bytesThatAreNotTextAreFoundButNotRead();
    void failuresAreNotMissingItems_data();
    void failuresAreNotMissingItems();
    void removeReportsNothing();
    void errorDescription_data();
    void errorDescription();

private:
    // The keychain works on this very object, so it is declared first and therefore destroyed
    // last.
    std::unique_ptr<FakeSecretStore> m_secrets;
    std::unique_ptr<KeychainStore> m_keychain;
};

void TestKeychainStore::init()
{
    m_secrets = std::make_unique<FakeSecretStore>();
    m_keychain = std::make_unique<KeychainStore>(*m_secrets);
}

void TestKeychainStore::setGetContainsRemove()
{
    const QString& account = KeychainAccount::endpointToken;
    QVERIFY(!QCoro::waitFor(m_keychain->contains(account)));
    // A missing item is an empty answer here and not an exception, which waitFor() would rethrow.
    QCOMPARE(QCoro::waitFor(m_keychain->get(account)), std::nullopt);
    QVERIFY(QCoro::waitFor(m_keychain->lookup(account)).isNotFound());

    QCoro::waitFor(m_keychain->set(u"vdk_0123456789abcdefghijklmnopqrstuvwxyz"_s, account));
    QVERIFY(QCoro::waitFor(m_keychain->contains(account)));
    QCOMPARE(QCoro::waitFor(m_keychain->get(account)), u"vdk_0123456789abcdefghijklmnopqrstuvwxyz"_s);
    const KeychainLookup found = QCoro::waitFor(m_keychain->lookup(account));
    QVERIFY(found.isFound());
    QCOMPARE(found.text(), u"vdk_0123456789abcdefghijklmnopqrstuvwxyz"_s);
    QCOMPARE(found.error().has_value(), false);
    // An item under one account must not show up under another.
    QVERIFY(!QCoro::waitFor(m_keychain->contains(KeychainAccount::installationId)));

    QCoro::waitFor(m_keychain->remove(account));
    QVERIFY(!QCoro::waitFor(m_keychain->contains(account)));
    QCOMPARE(QCoro::waitFor(m_keychain->get(account)), std::nullopt);
    QCOMPARE(m_secrets->itemCount(), 0);
    // Removing an item that is already gone must end quietly; an exception would leave waitFor()
    // and fail the test.
    QCoro::waitFor(m_keychain->remove(account));
}

void TestKeychainStore::setKeepsTheTextAsUtf8()
{
    // The text has characters of two, three and four bytes in UTF-8, the last of which is a
    // surrogate pair in a QString. The trailing space must survive too: no trimming is done at
    // this level.
    const QString text = u"Zürich ✓ \U0001F399 "_s;
    QCoro::waitFor(m_keychain->set(text, KeychainAccount::installationId));
    QCOMPARE(m_secrets->item(KeychainAccount::installationId), text.toUtf8());
    QCOMPARE(QCoro::waitFor(m_keychain->get(KeychainAccount::installationId)), text);
}

void TestKeychainStore::setReplacesTheItem()
{
    QCoro::waitFor(m_keychain->set(u"first"_s, KeychainAccount::installationId));
    QCoro::waitFor(m_keychain->set(u"second"_s, KeychainAccount::installationId));
    // Two items here would mean that the second set added one beside the first.
    QCOMPARE(m_secrets->itemCount(), 1);
    QCOMPARE(QCoro::waitFor(m_keychain->get(KeychainAccount::installationId)), u"second"_s);
}

// Replacing is one step: a store that fails loses nothing.
void TestKeychainStore::failedSetKeepsThePreviousSecret()
{
    const QString& account = KeychainAccount::endpointToken;
    QCoro::waitFor(m_keychain->set(u"first"_s, account));
    // The failure is tied to storing alone, so the get() further down still reaches the item.
    m_secrets->failWith(Operation::Store, {SecretStatus::InteractionNotAllowed, u"The keyring is locked"_s});

    const CoroutineTesting::Outcome outcome = CoroutineTesting::outcomeOf(m_keychain->set(u"second"_s, account));
    const std::optional<KeychainError> error = outcome.as<KeychainError>();
    QVERIFY(error);
    QCOMPARE(error->status(), qint32(SecretStatus::InteractionNotAllowed));
    QCOMPARE(error->description(), u"The keyring is locked"_s);
    QCOMPARE(QCoro::waitFor(m_keychain->get(account)), u"first"_s);
    QCOMPARE(m_secrets->itemCount(), 1);
}

void TestKeychainStore::bytesThatAreNotTextAreFoundButNotRead()
{
    // Neither byte can occur in UTF-8, so decoding them as text has to fail.
    const QByteArray bytes("\xFF\xFE", 2);
    m_secrets->seed(KeychainAccount::sonioxMasterKey, bytes);

    QVERIFY(QCoro::waitFor(m_keychain->contains(KeychainAccount::sonioxMasterKey)));
    QCOMPARE(QCoro::waitFor(m_keychain->get(KeychainAccount::sonioxMasterKey)), std::nullopt);
    const KeychainLookup found = QCoro::waitFor(m_keychain->lookup(KeychainAccount::sonioxMasterKey));
    QVERIFY(found.isFound());
    // lookup() still hands out the raw bytes, so a caller can tell an undecodable secret from a
    // missing one, which get() cannot show.
    QCOMPARE(found.data(), bytes);
    QCOMPARE(found.text(), std::nullopt);
}

// An item that exists but cannot be read right now must not look missing to a
// caller deciding whether to write a new one; get() and contains() still answer
// as for a missing item.
void TestKeychainStore::failuresAreNotMissingItems_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("description");

    QTest::newRow("locked") << int(SecretStatus::InteractionNotAllowed) << u"Cannot unlock the keyring"_s
                            << u"Cannot unlock the keyring"_s;
    // With no message the description is built from the number, here -25291 for NotAvailable.
    QTest::newRow("no keyring service") << int(SecretStatus::NotAvailable) << QString() << u"Keychain error -25291"_s;
    QTest::newRow("cancelled") << int(SecretStatus::UserCanceled) << u"Operation was cancelled"_s
                               << u"Operation was cancelled"_s;
}

void TestKeychainStore::failuresAreNotMissingItems()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, description);
    const QString& account = KeychainAccount::installationId;
    // The item really exists, so the empty answers below come from the planted failures.
    m_secrets->seed(account, "8c2f6a3e-6f1d-4b8e-9a55-0e7c1d2b3a4f");
    m_secrets->failWith(Operation::Lookup, {status, message});
    m_secrets->failWith(Operation::Contains, {status, message});

    const KeychainLookup answer = QCoro::waitFor(m_keychain->lookup(account));
    QVERIFY(answer.isFailed());
    QVERIFY(!answer.isNotFound());
    QVERIFY(answer.error().has_value());
    QCOMPARE(answer.error()->status(), qint32(status));
    QCOMPARE(answer.error()->description(), description);
    QCOMPARE(answer.text(), std::nullopt);

    QCOMPARE(QCoro::waitFor(m_keychain->get(account)), std::nullopt);
    QVERIFY(!QCoro::waitFor(m_keychain->contains(account)));
}

void TestKeychainStore::removeReportsNothing()
{
    QCoro::waitFor(m_keychain->set(u"token"_s, KeychainAccount::endpointToken));
    m_secrets->failWith(Operation::Remove, {SecretStatus::NotAvailable, u"The name is not activatable"_s});
    // No exception may leave this call although the store refuses. The item is still there
    // afterwards, so a caller who must know the result has to ask for it.
    QCoro::waitFor(m_keychain->remove(KeychainAccount::endpointToken));
    QVERIFY(QCoro::waitFor(m_keychain->contains(KeychainAccount::endpointToken)));
}

void TestKeychainStore::errorDescription_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("systemMessage");
    QTest::addColumn<QString>("description");

    QTest::newRow("unknown status") << -12345 << QString() << u"Keychain error -12345"_s;
    // Even a status that has a name is shown as its number when no message came with it.
    QTest::newRow("known status, no message")
        << int(SecretStatus::ItemNotFound) << QString() << u"Keychain error -25300"_s;
    QTest::newRow("system message") << int(SecretStatus::InteractionNotAllowed)
                                    << u"Cannot create an item in a locked collection"_s
                                    << u"Cannot create an item in a locked collection"_s;
}

void TestKeychainStore::errorDescription()
{
    QFETCH(int, status);
    QFETCH(QString, systemMessage);
    QFETCH(QString, description);

    const KeychainError error(status, systemMessage);
    QCOMPARE(error.status(), qint32(status));
    QCOMPARE(error.description(), description);
    // what() has to carry the same text, encoded as UTF-8.
    QCOMPARE(QString::fromUtf8(error.what()), description);

    // The same text when the status comes from a failed set.
    m_secrets->failWith(Operation::Store, {status, systemMessage});
    const CoroutineTesting::Outcome outcome =
        CoroutineTesting::outcomeOf(m_keychain->set(u"value"_s, KeychainAccount::endpointToken));
    QVERIFY(outcome.threw());
    QCOMPARE(outcome.description, description);
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the moc output has to be
// included below, after the definition it refers to.
TAMSO_TEST_GUILESS_MAIN(TestKeychainStore)

#include "TestKeychainStore.moc"
