/*
 * Exercises JsonFileUserDefaults on real files, with a temporary folder for each test: how values
 * are encoded, how instances share one file, and what becomes of a file that is not a JSON object.
 * Results are checked through a second instance on the same path or by parsing the file directly,
 * so a value held only in memory cannot pass for a stored one. VirtualClock fixes the time that
 * goes into the name of a file moved aside. Expected warnings are registered before the call that
 * logs them, and QTest fails the test if one never comes.
 */
#include "DefaultsValueTesting.h"
#include "FileTesting.h"
#include "TestMain.h"
#include "platform/AppPaths.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Stored = std::optional<DefaultsValue>;

class TestJsonFileUserDefaults : public QObject
{
    Q_OBJECT

private slots:
    void roundTripThroughTheFile_data();
    void roundTripThroughTheFile();
    void removeAndOverwrite();
    void readsFileWrittenByAnotherProgram();
    void twoInstancesKeepEachOthersChanges();
    void undecodableFileIsMovedAsideOnFirstWrite_data();
    void undecodableFileIsMovedAsideOnFirstWrite();
    void startupWritesLeaveAnUnreadableFileAlone();
    void mendedFileTakesTheChange();
    void createsOwnerOnlyFileOnFirstWrite();
    void writeFailureKeepsValueAndRetries();
};

namespace {

// Returns a marker rather than failing, so a comparison in the calling test shows that the file
// could not be opened. The marker is not JSON, so fileObject turns it into an empty object.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void createFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // A failed check here marks the test as failed but returns only from this helper; the calling
    // test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

// A missing file, broken JSON and a top level other than an object all come back as an empty
// object.
QJsonObject fileObject(const QString& path)
{
    return QJsonDocument::fromJson(contentsOf(path)).object();
}

// A member as compact JSON text, wrapped in an array so scalars serialize too.
QByteArray memberText(const QString& path, const QString& key)
{
    // An absent key gives [null], which matches none of the expected texts.
    return QJsonDocument(QJsonArray {fileObject(path).value(key)}).toJson(QJsonDocument::Compact);
}

} // namespace

void TestJsonFileUserDefaults::roundTripThroughTheFile_data()
{
    QTest::addColumn<DefaultsValue>("value");
    QTest::addColumn<QByteArray>("inFile");

    // The Booleans and the integers 1 and 0 have separate rows because each must come back as the
    // type it was stored as.
    QTest::newRow("Boolean true") << DefaultsValue(true) << "[true]"_ba;
    QTest::newRow("Boolean false") << DefaultsValue(false) << "[false]"_ba;
    QTest::newRow("integer 1") << DefaultsValue(1) << "[1]"_ba;
    QTest::newRow("integer 0") << DefaultsValue(0) << "[0]"_ba;
    // The first whole number a double cannot hold: passed through one, it would come back as
    // 9007199254740992.
    QTest::newRow("integer 2^53 + 1") << DefaultsValue(qint64(9007199254740993)) << "[9007199254740993]"_ba;
    QTest::newRow("double 1.5") << DefaultsValue(1.5) << "[1.5]"_ba;
    QTest::newRow("double -0.25") << DefaultsValue(-0.25) << "[-0.25]"_ba;
    QTest::newRow("string of a digit") << DefaultsValue(u"1"_s) << "[\"1\"]"_ba;
    QTest::newRow("string YES") << DefaultsValue(u"YES"_s) << "[\"YES\"]"_ba;
    QTest::newRow("empty string") << DefaultsValue(u""_s) << "[\"\"]"_ba;
    QTest::newRow("non-ASCII string") << DefaultsValue(u"Grüße"_s) << "[\"Grüße\"]"_ba;
    // Bytes are stored as base64 inside an object with a "data" member, which keeps them apart
    // from strings: "hi" is 0x68 0x69, in base64 aGk=.
    QTest::newRow("data") << DefaultsValue(QByteArray("hi")) << "[{\"data\":\"aGk=\"}]"_ba;
    // Empty data keeps its wrapper, so it does not turn into the empty string of the row above.
    QTest::newRow("empty data") << DefaultsValue(QByteArray()) << "[{\"data\":\"\"}]"_ba;
}

void TestJsonFileUserDefaults::roundTripThroughTheFile()
{
    QFETCH(DefaultsValue, value);
    QFETCH(QByteArray, inFile);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"defaults.json"_s);
    VirtualClock clock;

    // The temporary instance is gone at the end of this statement, so the new one below has to get
    // the value from the file.
    JsonFileUserDefaults(path, clock).set(u"key"_s, value);

    QCOMPARE(memberText(path, u"key"_s), inFile);
    QCOMPARE(JsonFileUserDefaults(path, clock).object(u"key"_s), Stored(value));
}

void TestJsonFileUserDefaults::removeAndOverwrite()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"defaults.json"_s);
    VirtualClock clock;

    JsonFileUserDefaults writer(path, clock);
    writer.set(u"gone"_s, true);
    writer.set(u"kept"_s, 1);
    // Overwrites with another type, so the integer must not linger in any form.
    writer.set(u"kept"_s, u"changed"_s);
    writer.remove(u"gone"_s);
    QCOMPARE(writer.object(u"gone"_s), Stored());

    JsonFileUserDefaults reader(path, clock);
    QCOMPARE(reader.object(u"gone"_s), Stored());
    QCOMPARE(reader.object(u"kept"_s), Stored(u"changed"_s));
    // Looks at the keys themselves, because a null left behind for "gone" would also read as
    // absent through object().
    QCOMPARE(fileObject(path).keys(), QStringList {u"kept"_s});
}

void TestJsonFileUserDefaults::readsFileWrittenByAnotherProgram()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"defaults.json"_s);
    // Uneven spacing and members of unsupported types, as another program may write them.
    // "badBlob" has the right shape for data, but its text is not valid base64.
    createFile(path, R"({
  "flag" : true,
  "count":3,   "ratio": 0.25,
  "name": "Ada",
  "blob": {"data": "aGk="},
  "nothing": null,
  "list": [1, 2],
  "nested": {"a": 1},
  "badBlob": {"data": "not base64!"}
}
)"_ba);
    VirtualClock clock;

    JsonFileUserDefaults defaults(path, clock);

    QCOMPARE(defaults.object(u"flag"_s), Stored(true));
    QCOMPARE(defaults.object(u"count"_s), Stored(3));
    QCOMPARE(defaults.object(u"ratio"_s), Stored(0.25));
    QCOMPARE(defaults.object(u"name"_s), Stored(u"Ada"_s));
    QCOMPARE(defaults.object(u"blob"_s), Stored(QByteArray("hi")));
    // A member that cannot be held reads as absent and does not spoil its neighbours.
    for (const QString& skipped : {u"nothing"_s, u"list"_s, u"nested"_s, u"badBlob"_s})
        QCOMPARE(defaults.object(skipped), Stored());

    // Members the store cannot hold do not make the file unreadable: it is
    // rewritten in place, not moved aside.
    defaults.set(u"added"_s, 7);
    QCOMPARE(folderEntries(root.path()), QStringList {u"defaults.json"_s});
    JsonFileUserDefaults reader(path, clock);
    // Values that were in the file before must survive the rewrite that added the new key.
    QCOMPARE(reader.object(u"flag"_s), Stored(true));
    QCOMPARE(reader.object(u"blob"_s), Stored(QByteArray("hi")));
    QCOMPARE(reader.object(u"added"_s), Stored(7));
}

// During a relaunch the old and the new instance both run for a moment: each writes
// only the keys it changed.
void TestJsonFileUserDefaults::twoInstancesKeepEachOthersChanges()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"defaults.json"_s);
    VirtualClock clock;
    createFile(path, R"({"shared": "before", "other": [1]})"_ba);

    // Both instances open the file before either changes it. If a write put back everything loaded
    // at the start, fresh.set would drop "old.key" again.
    JsonFileUserDefaults old(path, clock);
    JsonFileUserDefaults fresh(path, clock);
    old.set(u"old.key"_s, true);
    fresh.set(u"fresh.key"_s, 2);
    old.set(u"shared"_s, u"old"_s);
    // Removes a key that was never there. This write comes after the change to "shared", so it
    // also shows that fresh does not restore the "before" it loaded.
    fresh.remove(u"gone"_s);

    JsonFileUserDefaults reader(path, clock);
    QCOMPARE(reader.object(u"old.key"_s), Stored(true));
    QCOMPARE(reader.object(u"fresh.key"_s), Stored(2));
    QCOMPARE(reader.object(u"shared"_s), Stored(u"old"_s));
    // What neither instance can hold stays for the program that wrote it.
    QCOMPARE(fileObject(path).value(u"other"_s).toArray().size(), 1);

    // The other instance added this key after fresh had opened the file, yet removing it must
    // still take it out of the file.
    fresh.remove(u"old.key"_s);
    QCOMPARE(JsonFileUserDefaults(path, clock).object(u"old.key"_s), Stored());
}

void TestJsonFileUserDefaults::undecodableFileIsMovedAsideOnFirstWrite_data()
{
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("garbage") << "this is not JSON {"_ba;
    QTest::newRow("truncated object") << "{\"flag\": true"_ba;
    // This row and the next are valid JSON, but their top level is not an object, so they count as
    // undecodable too.
    QTest::newRow("array") << "[{\"flag\": true}]"_ba;
    QTest::newRow("string") << "\"flag\""_ba;
    // An empty file is treated as unreadable, not as an empty set of defaults.
    QTest::newRow("empty file") << ""_ba;
    // The _ba literal knows its length, so the leading zero byte does not cut the contents short.
    QTest::newRow("binary") << "\x00\xff\xfe{}"_ba;
}

void TestJsonFileUserDefaults::undecodableFileIsMovedAsideOnFirstWrite()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"defaults.json"_s);
    createFile(path, contents);
    // A fixed start gives a known suffix: 6 May 2026, 07:08:09 becomes 20260506-070809.
    VirtualClock clock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"defaults.json.* is not a JSON object"_s));
    JsonFileUserDefaults defaults(path, clock);
    QCOMPARE(defaults.object(u"flag"_s), Stored());
    // Reading alone changes nothing on disk.
    QCOMPARE(folderEntries(root.path()), QStringList {u"defaults.json"_s});
    QCOMPARE(contentsOf(path), contents);

    // Named for when it was found unreadable, however much later it is moved.
    const QString aside = u"defaults.json.unreadable-20260506-070809"_s;
    // The name is already settled while the file still lies in its old place.
    QCOMPARE(defaults.unreadableFileAsidePath(), root.filePath(aside));
    // Had the name been taken at the time of the move, it would now end in 070811.
    clock.advance(2s);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Moved .* to .*"_s + aside));
    defaults.set(u"flag"_s, false);
    QCOMPARE(folderEntries(root.path()), (QStringList {u"defaults.json"_s, aside}));
    QCOMPARE(contentsOf(root.filePath(aside)), contents);
    QCOMPARE(fileObject(path).keys(), QStringList {u"flag"_s});
    // An empty path means that no unreadable file is waiting to be moved any more.
    QCOMPARE(defaults.unreadableFileAsidePath(), QString());

    // Once aside, the new file is ours: later writes replace it in place.
    clock.advance(2s);
    defaults.set(u"other"_s, 1);
    // A second move would show up here as a third entry, since the clock has advanced again.
    QCOMPARE(folderEntries(root.path()), (QStringList {u"defaults.json"_s, aside}));
    QCOMPARE(JsonFileUserDefaults(path, clock).object(u"flag"_s), Stored(false));
}

void TestJsonFileUserDefaults::startupWritesLeaveAnUnreadableFileAlone()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"defaults.json"_s);
    // One stray comma, as a hand edit leaves it.
    const QByteArray contents = "{\n    \"app.startHidden\": true,\n    \"history.enabled\": true,\n}\n";
    createFile(path, contents);
    VirtualClock clock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not a JSON object"_s));
    // In this mode, changes made before startupFinished() do not touch an unreadable file, whereas
    // the previous test's first write moves it aside at once.
    JsonFileUserDefaults defaults(path, clock, JsonFileUserDefaults::StartupWrites::HeldWhileUnreadable);
    const QString aside = root.filePath(u"defaults.json.unreadable-20260506-070809"_s);
    QCOMPARE(defaults.unreadableFileAsidePath(), aside);

    // Start-up's own writes are kept in memory only, also once start-up is over.
    defaults.set(u"retired"_s, false);
    defaults.remove(u"legacy"_s);
    defaults.startupFinished();
    // Ending start-up writes nothing by itself: the held value can be read from the instance while
    // the file keeps its contents.
    QCOMPARE(defaults.object(u"retired"_s), Stored(false));
    QCOMPARE(folderEntries(root.path()), QStringList {u"defaults.json"_s});
    QCOMPARE(contentsOf(path), contents);
    QCOMPARE(defaults.unreadableFileAsidePath(), aside);

    // The first change after it keeps the file where the user was told, and
    // starts a new one with what was held.
    clock.advance(10min);
    // The same warning is expected a second time because the change reads the file again and finds
    // it still broken.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not a JSON object"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Moved .*"_s));
    defaults.set(u"flag"_s, true);
    // Ten minutes have passed, but the name is still the one reported at the start.
    QCOMPARE(contentsOf(aside), contents);
    // The new file has the held value and the new one. Nothing is carried over from the broken
    // file, and the held removal of "legacy" leaves no member.
    QCOMPARE(fileObject(path), (QJsonObject {{u"retired"_s, false}, {u"flag"_s, true}}));
    QCOMPARE(defaults.unreadableFileAsidePath(), QString());
}

void TestJsonFileUserDefaults::mendedFileTakesTheChange()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"defaults.json"_s);
    createFile(path, "{\"app.startHidden\": true,}");
    VirtualClock clock;

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not a JSON object"_s));
    JsonFileUserDefaults defaults(path, clock, JsonFileUserDefaults::StartupWrites::HeldWhileUnreadable);
    // Held in memory, as the file cannot be parsed yet.
    defaults.set(u"retired"_s, false);
    defaults.startupFinished();

    // The user mends the file while the app runs: the change joins it, nothing is moved.
    QFile::remove(path);
    createFile(path, "{\"app.startHidden\": true}");
    // The change reads the file anew, finds an object and merges into it, instead of acting on
    // what was found at construction.
    defaults.set(u"flag"_s, true);
    QCOMPARE(folderEntries(root.path()), QStringList {u"defaults.json"_s});
    // One member from the mended file, one held since start-up and one just set.
    QCOMPARE(fileObject(path), (QJsonObject {{u"app.startHidden"_s, true}, {u"retired"_s, false}, {u"flag"_s, true}}));
}

void TestJsonFileUserDefaults::createsOwnerOnlyFileOnFirstWrite()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const AppPaths paths = AppPaths::underRoot(root.path());
    VirtualClock clock;

    JsonFileUserDefaults defaults(paths.defaultsFile(), clock);
    QCOMPARE(defaults.object(u"flag"_s), Stored());
    // Opening and reading must create nothing, not even the parent folder.
    QVERIFY(!QFile::exists(paths.configHome()));

    defaults.set(u"flag"_s, true);
    // The first write makes the missing folders and leaves folder and file without any access for
    // group or others.
    QCOMPARE(fileMode(paths.configFolder()), mode_t(0700));
    QCOMPARE(fileMode(paths.defaultsFile()), mode_t(0600));
    // Nothing else, such as a temporary file from the write, may remain beside it.
    QCOMPARE(folderEntries(paths.configFolder()), QStringList {u"defaults.json"_s});
}

void TestJsonFileUserDefaults::writeFailureKeepsValueAndRetries()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A regular file where the folder should be: fails for root too.
    const QString obstacle = root.filePath(u"config"_s);
    // The path leads through a regular file, so the system refuses it with "Not a directory", the
    // text expected in the warning below.
    const QString path = obstacle + u"/defaults.json"_s;
    createFile(obstacle, "in the way");
    VirtualClock clock;
    JsonFileUserDefaults defaults(path, clock);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Not a directory"_s));
    defaults.set(u"first"_s, 1);
    // The failed write loses nothing for this instance: the value still reads back from memory.
    QCOMPARE(defaults.object(u"first"_s), Stored(1));

    QVERIFY(QFile::remove(obstacle));
    // With the obstacle gone, this write has to create the folder and store the earlier value
    // along with its own.
    defaults.set(u"second"_s, 2);
    JsonFileUserDefaults reader(path, clock);
    // "first" was never set again, so it can be in the file only because the later write retried
    // it.
    QCOMPARE(reader.object(u"first"_s), Stored(1));
    QCOMPARE(reader.object(u"second"_s), Stored(2));
}

TAMSO_TEST_GUILESS_MAIN(TestJsonFileUserDefaults)
#include "TestJsonFileUserDefaults.moc"
