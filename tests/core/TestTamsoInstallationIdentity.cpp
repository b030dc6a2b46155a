#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/TamsoInstallationIdentity.h"
#include "platform/fake/FakeSecretStore.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

using Item = std::optional<QByteArray>;

namespace {

// The fake keychain, with lookups of chosen accounts failing and every write counted.
class WatchedSecretStore final : public SecretStore
{
public:
    SecretStatus store(const QString& account, const QByteArray& secret) override
    {
        ++writes;
        return fake.store(account, secret);
    }
    SecretLookup lookup(const QString& account) override
    {
        if (failingLookups.contains(account))
            return {{SecretStatus::InteractionNotAllowed, u"The keychain is locked."_s}, {}};
        return fake.lookup(account);
    }
    SecretStatus contains(const QString& account) override { return fake.contains(account); }
    SecretStatus remove(const QString& account) override
    {
        ++writes;
        return fake.remove(account);
    }

    FakeSecretStore fake;
    QSet<QString> failingLookups;
    int writes = 0;
};

bool isLowerCaseUuid(const QString& text)
{
    static const QRegularExpression form(u"\\A[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\z"_s);
    return form.match(text).hasMatch();
}

const QByteArray upper = "8F14E45F-CEEA-4E7A-9C5E-0C1F3E9E2B6A";
const QString lower = u"8f14e45f-ceea-4e7a-9c5e-0c1f3e9e2b6a"_s;
const QByteArray legacyUpper = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
const QString legacyLower = u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;

} // namespace

class TestTamsoInstallationIdentity : public QObject
{
    Q_OBJECT

private slots:
    void identifier_data();
    void identifier();
    void failingStoreStillGivesAnIdentifier();
    void legacyIdentifierSurvivesAFailedMove();
};

void TestTamsoInstallationIdentity::identifier_data()
{
    QTest::addColumn<Item>("current"); // "voice.installationId" before
    QTest::addColumn<Item>("legacy"); // "lurvet.installationId" before
    QTest::addColumn<QStringList>("failingLookups");
    QTest::addColumn<QString>("identifier"); // empty: a new one
    QTest::addColumn<bool>("stored"); // the returned identifier is stored as the current item
    QTest::addColumn<Item>("legacyAfter");

    const Item none;
    const QStringList noFailure;
    QTest::newRow("stored in capitals: returned in lower case, not rewritten")
        << Item(upper) << none << noFailure << lower << false << none;
    QTest::newRow("stored in lower case") << Item(lower.toUtf8()) << none << noFailure << lower << false << none;
    QTest::newRow("current wins, legacy left alone")
        << Item(upper) << Item(legacyUpper) << noFailure << lower << false << Item(legacyUpper);
    QTest::newRow("legacy moved and removed") << none << Item(legacyUpper) << noFailure << legacyLower << true << none;
    QTest::newRow("unparsable current replaced by the legacy one")
        << Item("abc") << Item(legacyUpper) << noFailure << legacyLower << true << none;
    QTest::newRow("nothing stored") << none << none << noFailure << QString() << true << none;
    QTest::newRow("abc replaced") << Item("abc") << none << noFailure << QString() << true << none;
    QTest::newRow("braces are not the canonical form")
        << Item("{" + upper + "}") << none << noFailure << QString() << true << none;
    QTest::newRow("blank around it") << Item(upper + "\n") << none << noFailure << QString() << true << none;
    QTest::newRow("bytes that are not text") << Item("\xff\xfe") << none << noFailure << QString() << true << none;
    QTest::newRow("unparsable legacy left, a new one stored")
        << none << Item("abc") << noFailure << QString() << true << Item("abc");
    QTest::newRow("current lookup fails: nothing written")
        << Item(upper) << Item(legacyUpper) << QStringList {KeychainAccount::installationId} << QString() << false
        << Item(legacyUpper);
    QTest::newRow("legacy lookup fails: nothing written")
        << none << Item(legacyUpper) << QStringList {KeychainAccount::legacyInstallationId} << QString() << false
        << Item(legacyUpper);
    QTest::newRow("unparsable current, legacy lookup fails: nothing written")
        << Item("abc") << none << QStringList {KeychainAccount::legacyInstallationId} << QString() << false << none;
}

void TestTamsoInstallationIdentity::identifier()
{
    QFETCH(Item, current);
    QFETCH(Item, legacy);
    QFETCH(QStringList, failingLookups);
    QFETCH(QString, identifier);
    QFETCH(bool, stored);
    QFETCH(Item, legacyAfter);

    WatchedSecretStore secrets;
    if (current)
        secrets.fake.seed(KeychainAccount::installationId, *current);
    if (legacy)
        secrets.fake.seed(KeychainAccount::legacyInstallationId, *legacy);
    secrets.failingLookups = QSet<QString>(failingLookups.cbegin(), failingLookups.cend());
    KeychainStore keychain(secrets);

    const QString first = TamsoInstallationIdentity::identifier(keychain);
    QVERIFY2(isLowerCaseUuid(first), qPrintable(first));
    if (!identifier.isEmpty())
        QCOMPARE(first, identifier);
    QCOMPARE(secrets.fake.item(KeychainAccount::installationId), stored ? Item(first.toUtf8()) : current);
    QCOMPARE(secrets.fake.item(KeychainAccount::legacyInstallationId), legacyAfter);
    // Nothing written unless something was stored or moved.
    QCOMPARE(secrets.writes == 0, !stored && legacyAfter == legacy);

    // Once stored, the identifier stays; while the keychain fails, every call
    // makes up a fresh one and still writes nothing.
    const int writes = secrets.writes;
    const QString second = TamsoInstallationIdentity::identifier(keychain);
    QCOMPARE(second == first, failingLookups.isEmpty());
    QCOMPARE(secrets.writes, writes);
}

void TestTamsoInstallationIdentity::failingStoreStillGivesAnIdentifier()
{
    FakeSecretStore secrets;
    secrets.failWith(FakeSecretStore::Operation::Store, {SecretStatus::NotAvailable, {}});
    KeychainStore keychain(secrets);

    const QString first = TamsoInstallationIdentity::identifier(keychain);
    QVERIFY(isLowerCaseUuid(first));
    QCOMPARE(secrets.itemCount(), 0);
    // Nothing was stored, so the next call makes another, and stores it once it can.
    secrets.clearFailure(FakeSecretStore::Operation::Store);
    const QString second = TamsoInstallationIdentity::identifier(keychain);
    QVERIFY(isLowerCaseUuid(second));
    QVERIFY(second != first);
    QCOMPARE(secrets.item(KeychainAccount::installationId), Item(second.toUtf8()));
    QCOMPARE(TamsoInstallationIdentity::identifier(keychain), second);
}

void TestTamsoInstallationIdentity::legacyIdentifierSurvivesAFailedMove()
{
    FakeSecretStore secrets;
    secrets.seed(KeychainAccount::legacyInstallationId, legacyUpper);
    secrets.failWith(FakeSecretStore::Operation::Store, {SecretStatus::InteractionNotAllowed, {}});
    KeychainStore keychain(secrets);

    // The identity is the old one either way, and is not lost while the keychain refuses.
    QCOMPARE(TamsoInstallationIdentity::identifier(keychain), legacyLower);
    QCOMPARE(secrets.item(KeychainAccount::legacyInstallationId), Item(legacyUpper));

    secrets.clearFailure(FakeSecretStore::Operation::Store);
    QCOMPARE(TamsoInstallationIdentity::identifier(keychain), legacyLower);
    QCOMPARE(secrets.item(KeychainAccount::installationId), Item(legacyLower.toUtf8()));
    QCOMPARE(secrets.item(KeychainAccount::legacyInstallationId), std::nullopt);
}

QTEST_GUILESS_MAIN(TestTamsoInstallationIdentity)
#include "TestTamsoInstallationIdentity.moc"
