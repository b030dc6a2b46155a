/*
 * Checks that an installation has one lasting identifier, a lower-case UUID kept in a file and
 * taken over from a keychain item when the file holds none. The tests set up a temporary folder
 * and a fake keychain, build the identity object over both and ask it for the identifier. They
 * then compare the answer, the file's bytes and what is left in the keychain. The table-driven
 * test settles which source wins; the others put something odd at the file's path, block the
 * writing, or hold the keychain back while two callers wait.
 */
#include "FileTesting.h"
#include "TestMain.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/TamsoInstallationIdentity.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/VirtualClock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using Item = std::optional<QByteArray>;
using Operation = FakeSecretStore::Operation;

namespace {

bool isLowerCaseUuid(const QString& text)
{
    // \z matches only at the very end, so an identifier returned with the file's newline still on
    // it fails; $ would let that pass.
    static const QRegularExpression form(u"\\A[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\z"_s);
    return form.match(text).hasMatch();
}

// A file that cannot be opened gives nullopt, an empty one an empty array, so a comparison can
// tell "no file" from "nothing in it".
Item fileContents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The parent folder must exist already. Buffered bytes reach the disk when `file` is destroyed on
// return, before the caller goes on.
bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Two identifiers, each as stored in capitals and as returned. They differ so that an answer shows
// which item it came from.
const QByteArray upper = "8F14E45F-CEEA-4E7A-9C5E-0C1F3E9E2B6A";
const QString lower = u"8f14e45f-ceea-4e7a-9c5e-0c1f3e9e2b6a"_s;
const QByteArray legacyUpper = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
const QString legacyLower = u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;

} // namespace

class TestTamsoInstallationIdentity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void identifier_data();
    void identifier();
    void somethingElseAtItsPath_data();
    void somethingElseAtItsPath();
    void keychainItemStaysWhileTheFileCannotBeWritten();
    void callersWaitingForTheKeychainShareOneIdentifier();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    // Shared by all tests and rows: init() renews the folder but not the clock.
    VirtualClock m_clock;
};

void TestTamsoInstallationIdentity::init()
{
    // QTest calls init() before each row too, so no row sees another's files; the assignment
    // deletes the previous folder.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The subfolder is not made here. Rows without a file of their own thus also check that the
    // identity creates it.
    m_path = m_folder->filePath(u"Tamso Dictation/installation-id"_s);
}

void TestTamsoInstallationIdentity::identifier_data()
{
    QTest::addColumn<Item>("file"); // the identifier file before
    QTest::addColumn<Item>("current"); // "voice.installationId" before
    QTest::addColumn<Item>("legacy"); // "lurvet.installationId" before
    QTest::addColumn<QStringList>("failingLookups");
    QTest::addColumn<QString>("identifier"); // empty: a new one
    QTest::addColumn<bool>("written"); // the file holds the returned identifier
    QTest::addColumn<Item>("currentAfter");
    QTest::addColumn<Item>("legacyAfter");

    const Item none;
    const QStringList noFailure;
    // The current item holds the other identifier: an answer taken from the keychain would be
    // legacyLower, not lower. The file keeps its capitals, hence `written` is false.
    QTest::newRow("file in capitals: returned in lower case, keychain not asked")
        << Item(upper + "\n") << Item(legacyUpper) << none << noFailure << lower << false << Item(legacyUpper) << none;
    QTest::newRow("keychain item moved into the file, then removed")
        << none << Item(upper) << none << noFailure << lower << true << none << none;
    QTest::newRow("current wins, legacy left alone")
        << none << Item(upper) << Item(legacyUpper) << noFailure << lower << true << none << Item(legacyUpper);
    QTest::newRow("legacy moved and removed")
        << none << none << Item(legacyUpper) << noFailure << legacyLower << true << none << none;
    QTest::newRow("unparsable current replaced by the legacy one")
        << none << Item("abc") << Item(legacyUpper) << noFailure << legacyLower << true << none << none;
    QTest::newRow("nothing stored") << none << none << none << noFailure << QString() << true << none << none;
    QTest::newRow("abc replaced") << none << Item("abc") << none << noFailure << QString() << true << none << none;
    QTest::newRow("braces are not the canonical form")
        << none << Item("{" + upper + "}") << none << noFailure << QString() << true << none << none;
    QTest::newRow("bytes that are not text")
        << none << Item("\xff\xfe") << none << noFailure << QString() << true << none << none;
    // Unlike the unparsable current item above, which is removed, a legacy one stays where it is.
    QTest::newRow("unparsable legacy left, a new one stored")
        << none << none << Item("abc") << noFailure << QString() << true << none << Item("abc");
    QTest::newRow("unreadable file put aside, the keychain's moved in")
        << Item("not an identifier") << Item(upper) << none << noFailure << lower << true << none << none;
    // A failed lookup is not a missing item. The caller still gets an identifier, but with no file
    // written and the items kept, the stored one is not displaced.
    QTest::newRow("current lookup fails: nothing written")
        << none << Item(upper) << Item(legacyUpper) << QStringList {KeychainAccount::installationId} << QString()
        << false << Item(upper) << Item(legacyUpper);
    QTest::newRow("legacy lookup fails: nothing written")
        << none << none << Item(legacyUpper) << QStringList {KeychainAccount::legacyInstallationId} << QString()
        << false << none << Item(legacyUpper);
}

void TestTamsoInstallationIdentity::identifier()
{
    QFETCH(Item, file);
    QFETCH(Item, current);
    QFETCH(Item, legacy);
    QFETCH(QStringList, failingLookups);
    QFETCH(QString, identifier);
    QFETCH(bool, written);
    QFETCH(Item, currentAfter);
    QFETCH(Item, legacyAfter);

    if (file) {
        QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
        QVERIFY(writeFile(m_path, *file));
    }
    FakeSecretStore secrets;
    if (current)
        secrets.seed(KeychainAccount::installationId, *current);
    if (legacy)
        secrets.seed(KeychainAccount::legacyInstallationId, *legacy);
    if (!failingLookups.isEmpty())
        secrets.failWith(Operation::Lookup, {SecretStatus::InteractionNotAllowed, u"The keychain is locked."_s});
    KeychainStore keychain(secrets);
    TamsoInstallationIdentity installation(m_path, keychain, m_clock);

    const QString first = QCoro::waitFor(installation.identifier());
    QVERIFY2(isLowerCaseUuid(first), qPrintable(first));
    // Rows expecting a new identifier cannot know it beforehand; for them only its form and its
    // match with the file are checked.
    if (!identifier.isEmpty())
        QCOMPARE(first, identifier);
    if (written) {
        QCOMPARE(fileContents(m_path), first.toUtf8() + '\n');
        QCOMPARE(fileMode(m_path), mode_t(0600));
    } else {
        // Where the row began without a file, this compares with nullopt and so demands that none
        // was created.
        QCOMPARE(fileContents(m_path), file);
    }
    QCOMPARE(secrets.item(KeychainAccount::installationId), currentAfter);
    QCOMPARE(secrets.item(KeychainAccount::legacyInstallationId), legacyAfter);
    // Trimmed and lower-cased first, so the file in capitals with its newline counts as readable;
    // "not an identifier" does not, and must be found under its new name.
    if (file && !isLowerCaseUuid(QString::fromUtf8(*file).trimmed().toLower())) {
        const QStringList aside = QDir(QFileInfo(m_path).path()).entryList({u"installation-id.unreadable-*"_s});
        QCOMPARE(aside.size(), 1);
    }

    // The same identifier from now on; a failing keychain is asked no more this run.
    const int lookups = secrets.calls(Operation::Lookup);
    QCOMPARE(QCoro::waitFor(installation.identifier()), first);
    QCOMPARE(secrets.calls(Operation::Lookup), lookups);
    // The keychain is only read and cleared: even a newly made identifier is not stored there.
    QCOMPARE(secrets.calls(Operation::Store), 0);
}

void TestTamsoInstallationIdentity::somethingElseAtItsPath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO nobody writes to") << u"fifo"_s;
    QTest::newRow("a folder") << u"folder"_s;
    QTest::newRow("a socket") << u"socket"_s;
}

// What is at the file's path is no identifier: never waited on, kept aside,
// and the keychain's identifier takes its place.
void TestTamsoInstallationIdentity::somethingElseAtItsPath()
{
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    // Declared outside its branch so that the server still listens while the identifier is asked
    // for.
    QLocalServer socket;
    if (kind == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    else if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(m_path));
    else
        QVERIFY(socket.listen(m_path));
    FakeSecretStore secrets;
    secrets.seed(KeychainAccount::installationId, upper);
    KeychainStore keychain(secrets);
    TamsoInstallationIdentity installation(m_path, keychain, m_clock);

    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(QCoro::waitFor(installation.identifier()), lower);
    // Opening a FIFO for reading normally blocks until a writer comes. A wait without end would
    // never get here; this bound catches one that gives up late.
    QVERIFY(elapsed.elapsed() < 5000);
    QCOMPARE(fileContents(m_path), lower.toUtf8() + '\n');
    // AllEntries alone leaves out FIFOs and sockets; System adds them, and the folder is matched
    // by AllEntries.
    const QStringList aside =
        QDir(QFileInfo(m_path).path()).entryList({u"installation-id.unreadable-*"_s}, QDir::System | QDir::AllEntries);
    QCOMPARE(aside.size(), 1);
}

// The keychain item goes only once the file holds the identifier.
void TestTamsoInstallationIdentity::keychainItemStaysWhileTheFileCannotBeWritten()
{
    // A folder where the identifier's folder should be made: a plain file.
    QVERIFY(writeFile(QFileInfo(m_path).path(), "in the way"));
    FakeSecretStore secrets;
    secrets.seed(KeychainAccount::installationId, upper);
    KeychainStore keychain(secrets);
    TamsoInstallationIdentity installation(m_path, keychain, m_clock);

    // Any warning text will do, but one must come: QTest fails the test if the expected message
    // never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u".*"_s));
    QCOMPARE(QCoro::waitFor(installation.identifier()), lower);
    QCOMPARE(secrets.item(KeychainAccount::installationId), Item(upper));
    // Removal must not even be tried, which the surviving item alone would not prove.
    QCOMPARE(secrets.calls(Operation::Remove), 0);

    // With the obstacle gone, the same object's next call writes the file and only then gives up
    // the keychain item, so a failed write is not final.
    QVERIFY(QFile::remove(QFileInfo(m_path).path()));
    QCOMPARE(QCoro::waitFor(installation.identifier()), lower);
    QCOMPARE(fileContents(m_path), lower.toUtf8() + '\n');
    QCOMPARE(secrets.item(KeychainAccount::installationId), std::nullopt);
}

// Two token requests at once while the keychain waits for its unlock: one
// lookup, one identifier for both.
void TestTamsoInstallationIdentity::callersWaitingForTheKeychainShareOneIdentifier()
{
    FakeSecretStore secrets;
    KeychainStore keychain(secrets);
    TamsoInstallationIdentity installation(m_path, keychain, m_clock);
    // Must precede the requests, or the lookup could finish before the second caller arrives.
    secrets.hold();

    QStringList answers;
    // The references are parameters, not captures, and both objects are declared before the
    // coroutines start, so they outlive the suspension.
    const auto ask = [](TamsoInstallationIdentity& installation, QStringList& answers) -> QCoro::Task<> {
        answers << co_await installation.identifier();
    };
    // A QCoro task runs at once up to its first real wait, and dropping the returned task does not
    // cancel it. Both callers are therefore already waiting when the count is checked.
    ask(installation, answers);
    ask(installation, answers);
    QCOMPARE(secrets.waitingCount(), 1);
    secrets.release();

    // The answers may arrive through the event loop, which this keeps running until both are there
    // or the time is up.
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers.at(0), answers.at(1));
    QCOMPARE(fileContents(m_path), answers.at(0).toUtf8() + '\n');
    // Separate searches by the two callers would have made four.
    QCOMPARE(secrets.calls(Operation::Lookup), 2); // current, then legacy
}

TAMSO_TEST_GUILESS_MAIN(TestTamsoInstallationIdentity)
#include "TestTamsoInstallationIdentity.moc"
