/*
 * Runs HistoryStore against a real history.json in a temporary folder and checks what it loads,
 * prunes, writes and sets aside. Tests that need stored entries write the file first and then
 * build the store, whose list is checked with no separate load call. Time comes from a
 * VirtualClock that starts at a fixed instant, and the retention from a member the store reads
 * through a callback. Results are compared both in memory and on disk, with FileWriteCounter
 * telling how often the file was written. Two tests also open a second store on the same file to
 * see that saved and reloaded entries agree.
 */
#include "FileTesting.h"
#include "FileWriteCounter.h"
#include "TestMain.h"
#include "core/HistoryStore.h"
#include "core/ReferenceDate.h"
#include "platform/AppPaths.h"
#include "platform/fake/VirtualClock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <memory>
#include <sys/stat.h>
#include <time.h>

using namespace Qt::StringLiterals;

using SpeakerNames = QMap<QString, QString>;

class TestHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void entriesNotifyOnEveryAssignment();
    void loadsNewestFirst_data();
    void loadsNewestFirst();
    void retentionOnLoad_data();
    void retentionOnLoad();
    void addPutsEntryFirstAndSaves_data();
    void addPutsEntryFirstAndSaves();
    void storedFormRoundTrips();
    void undecodableFileIsKeptAside_data();
    void undecodableFileIsKeptAside();
    void speakerNamesAreCleaned_data();
    void speakerNamesAreCleaned();
    void speakerNamesForDeletedEntryChangeNothing();
    void createsOwnerOnlyFolderAndFile_data();
    void createsOwnerOnlyFolderAndFile();
    void writeFailureKeepsEntriesInMemory();

private:
    std::unique_ptr<HistoryStore> makeStore();
    void writeFixture(const QByteArray& contents);
    void writeFixture(const QJsonArray& entries);

    // Deletes its folder when replaced or destroyed, so no test row finds a history file left by
    // an earlier one.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder;
    QString m_path;
    // Stores get a reference to this clock and see later calls to advance(), so it must outlive
    // them. The tests hold their stores as locals, which are gone before init() replaces the
    // clock.
    std::unique_ptr<VirtualClock> m_clock;
    // A test that wants the load itself to prune must set this before makeStore(). One test object
    // serves all rows, so init() has to put it back to Forever.
    HistoryRetention m_retention = HistoryRetention::Forever;
};

namespace {

// Mid-morning on a Tuesday, in winter.
const QDateTime fixedNow(QDate(2026, 1, 20), QTime(9, 30), Qt::UTC);

// Builds an entry in its stored form, without languageCode and speakerNames. The id is a hash of
// the text, so two entries with the same text in one fixture would share an id.
QJsonObject entryJson(const QString& text, double createdAt)
{
    // A stable id per text keeps the fixtures readable.
    const QUuid id = QUuid::createUuidV5(QUuid(), text);
    return QJsonObject {
        {u"id"_s, id.toString(QUuid::WithoutBraces)},
        {u"createdAt"_s, createdAt},
        {u"text"_s, text},
        {u"mode"_s, u"clean"_s},
        {u"includedSystemAudio"_s, false},
        {u"usedSpeakerDiarization"_s, false},
    };
}

// Unlike entryJson(), this draws a random id, so entries with equal text stay distinct. Absent
// speaker names are nullopt here, not an empty map.
HistoryEntry newEntry(const QString& text, const QDateTime& createdAt)
{
    return HistoryEntry {
        .id = QUuid::createUuid(),
        .createdAt = ReferenceDate::secondsTo(createdAt),
        .text = text,
        .mode = u"note"_s,
        .languageCode = u"de"_s,
        .includedSystemAudio = true,
        .usedSpeakerDiarization = false,
        .speakerNames = std::nullopt,
    };
}

// Counts back from fixedNow and not from m_clock, so advancing the clock makes a stored entry
// older. secondsAgo(60) stands for 09:29:00 UTC on 20 January 2026.
double secondsAgo(qint64 seconds)
{
    return ReferenceDate::secondsTo(fixedNow.addSecs(-seconds));
}

// Contents that do not parse as a JSON list come out as an empty array, so a comparison with
// expected texts fails instead of crashing.
QJsonArray fileArray(const QString& path)
{
    return QJsonDocument::fromJson(fileBytes(path)).array();
}

QStringList texts(const QList<HistoryEntry>& entries)
{
    QStringList result;
    for (const HistoryEntry& entry : entries)
        result.append(entry.text);
    return result;
}

// An entry without a text string adds an empty string, so the result keeps one item per entry and
// the positions still match.
QStringList texts(const QJsonArray& entries)
{
    QStringList result;
    for (const QJsonValue& entry : entries)
        result.append(entry[u"text"].toString());
    return result;
}

} // namespace

void TestHistoryStore::initTestCase()
{
    // Cut-offs count back calendar days in local time; a zone without daylight
    // saving keeps the fixtures' arithmetic plain.
    qputenv("TZ", "UTC0");
    ::tzset();
}

// Qt Test calls this before each data row. It works out the paths but does not create the folder:
// that is left to writeFixture() or to the store's first save.
void TestHistoryStore::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    const AppPaths paths = AppPaths::underRoot(m_root->path());
    m_path = HistoryStore::defaultFilePath(paths);
    m_folder = QFileInfo(m_path).absolutePath();
    // Pins the place on disk as well: if it moved, a history saved earlier would no longer be
    // found.
    QCOMPARE(m_path, m_root->path() + u"/data/Tamso Dictation/history.json"_s);
    m_clock = std::make_unique<VirtualClock>(fixedNow);
    m_retention = HistoryRetention::Forever;
}

// The callback reads m_retention whenever the store asks, not once at construction. Calling this
// twice in a test gives two stores on the same file, which is how saved entries are read back.
std::unique_ptr<HistoryStore> TestHistoryStore::makeStore()
{
    return std::make_unique<HistoryStore>(AppPaths::underRoot(m_root->path()), *m_clock,
                                          [this] { return m_retention; });
}

// A failing check in here returns only from this helper; the calling test is marked as failed but
// runs on. The file is closed on leaving, so its contents are on disk before the caller builds a
// store.
void TestHistoryStore::writeFixture(const QByteArray& contents)
{
    QVERIFY(QDir().mkpath(m_folder));
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), contents.size());
}

// toJson() indents by default while the store writes compact JSON, so a file the store has
// rewritten differs from its fixture even when the entries are the same.
void TestHistoryStore::writeFixture(const QJsonArray& entries)
{
    writeFixture(QJsonDocument(entries).toJson());
}

// Separates telling from saving: setEntries() emits entriesChanged even for an equal list, and
// only save() touches the file. The two equal assignments give two signals and no write; the empty
// list brings the third signal, and save() adds one write but no signal.
void TestHistoryStore::entriesNotifyOnEveryAssignment()
{
    writeFixture(QJsonArray {entryJson(u"kept"_s, secondsAgo(60))});
    auto store = makeStore();
    FileWriteCounter writes(m_path);
    QVERIFY(writes.isValid());
    QSignalSpy changed(store.get(), &HistoryStore::entriesChanged);

    const QList<HistoryEntry> same = store->entries();
    store->setEntries(same);
    store->setEntries(same);
    QCOMPARE(changed.count(), 2);
    // The window saves after changing the list; assigning alone writes nothing.
    QCOMPARE(writes.count(), 0);

    store->setEntries({});
    store->save();
    QCOMPARE(changed.count(), 3);
    QCOMPARE(writes.count(), 1);
    // An emptied history is saved as an empty list, not by removing the file.
    QCOMPARE(fileBytes(m_path), "[]"_ba);
}

void TestHistoryStore::loadsNewestFirst_data()
{
    QTest::addColumn<QJsonArray>("file");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("oldest first") << QJsonArray {entryJson(u"oldest"_s, secondsAgo(400)),
                                                 entryJson(u"older"_s, secondsAgo(300)),
                                                 entryJson(u"newer"_s, secondsAgo(200)),
                                                 entryJson(u"newest"_s, secondsAgo(100))}
                                  << QStringList {u"newest"_s, u"newer"_s, u"older"_s, u"oldest"_s};
    // The two ties, both 200 seconds old, stand apart in the file with the newest entry between
    // them. Sorting must bring them together without swapping them.
    QTest::newRow("equal times keep their order")
        << QJsonArray {entryJson(u"oldest"_s, secondsAgo(400)), entryJson(u"tie, first in file"_s, secondsAgo(200)),
                       entryJson(u"newest"_s, secondsAgo(100)), entryJson(u"tie, second in file"_s, secondsAgo(200)),
                       entryJson(u"middle"_s, secondsAgo(300))}
        << QStringList {u"newest"_s, u"tie, first in file"_s, u"tie, second in file"_s, u"middle"_s, u"oldest"_s};

    // Enough entries that an unstable sort would reorder the ties.
    QJsonArray many;
    // Builds by hand what a stable sort gives: the 20 entries of minute 0 as #0, #3, #6 and so on,
    // then those of minute 1 from #1, then those of minute 2 from #2.
    QStringList manyExpected;
    for (int minute = 0; minute < 3; ++minute) {
        for (int index = 0; index < 60; ++index) {
            if (index % 3 == minute)
                manyExpected.append(u"minute %1, #%2"_s.arg(minute).arg(index));
        }
    }
    for (int index = 0; index < 60; ++index)
        many.append(entryJson(u"minute %1, #%2"_s.arg(index % 3).arg(index), secondsAgo(60 * (index % 3))));
    QTest::newRow("many equal times") << many << manyExpected;
}

void TestHistoryStore::loadsNewestFirst()
{
    QFETCH(QJsonArray, file);
    QFETCH(QStringList, expected);
    writeFixture(file);

    auto store = makeStore();

    QCOMPARE(texts(store->entries()), expected);
}

// boundaryDays places the entries and retention does the cutting. Where both name the same span,
// the entry exactly at the cut-off stays, the one a second older goes, and the load writes once.
// With thirty days and a boundary of 7, nothing is old enough, so nothing may be written.
void TestHistoryStore::retentionOnLoad_data()
{
    QTest::addColumn<HistoryRetention::Value>("retention");
    QTest::addColumn<int>("boundaryDays");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("writes");

    const QStringList all {u"recent"_s, u"at the boundary"_s, u"a second older"_s};
    const QStringList pruned {u"recent"_s, u"at the boundary"_s};
    QTest::newRow("seven days") << HistoryRetention::SevenDays << 7 << pruned << 1;
    QTest::newRow("thirty days") << HistoryRetention::ThirtyDays << 30 << pruned << 1;
    QTest::newRow("ninety days") << HistoryRetention::NinetyDays << 90 << pruned << 1;
    QTest::newRow("thirty days, nothing that old") << HistoryRetention::ThirtyDays << 7 << all << 0;
    QTest::newRow("forever") << HistoryRetention::Forever << 3650 << all << 0;
}

void TestHistoryStore::retentionOnLoad()
{
    QFETCH(HistoryRetention::Value, retention);
    QFETCH(int, boundaryDays);
    QFETCH(QStringList, kept);
    QFETCH(int, writes);
    // Days of 24 hours match the calendar days of the cut-off only because initTestCase() sets a
    // zone without daylight saving.
    const qint64 boundary = qint64(boundaryDays) * 24 * 3600;
    writeFixture(QJsonArray {
        entryJson(u"a second older"_s, secondsAgo(boundary + 1)),
        entryJson(u"at the boundary"_s, secondsAgo(boundary)),
        entryJson(u"recent"_s, secondsAgo(3600)),
    });
    // Read before the store exists. When nothing is pruned the file must stay as it is byte for
    // byte, indented and oldest first, although the store lists the entries newest first.
    const QByteArray before = fileBytes(m_path);
    FileWriteCounter counter(m_path);
    QVERIFY(counter.isValid());
    m_retention = retention;

    auto store = makeStore();

    QCOMPARE(texts(store->entries()), kept);
    QCOMPARE(counter.count(), writes);
    if (writes == 0)
        QCOMPARE(fileBytes(m_path), before);
    else
        QCOMPARE(texts(fileArray(m_path)), kept);

    // Applying it again finds nothing more to remove.
    store->applyRetention();
    // The write count must stay where the load left it: a pass that removes nothing must not save.
    QCOMPARE(texts(store->entries()), kept);
    QCOMPARE(counter.count(), writes);
}

void TestHistoryStore::addPutsEntryFirstAndSaves_data()
{
    QTest::addColumn<int>("hoursPassed");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("writes");

    // The stored entry is six days old when the store loads.
    QTest::newRow("nothing expires") << 0 << QStringList {u"new"_s, u"six days old"_s} << 1;
    // Two days later it is past the seven-day cut-off: pruning writes, then the add itself.
    QTest::newRow("one expires") << 48 << QStringList {u"new"_s} << 2;
}

// The counter starts after makeStore(), so only writes caused by add() count. With 48 hours
// passed, the six-day-old entry has become eight days old and must go while the new one, stamped
// with the advanced time, stays.
void TestHistoryStore::addPutsEntryFirstAndSaves()
{
    QFETCH(int, hoursPassed);
    QFETCH(QStringList, kept);
    QFETCH(int, writes);
    writeFixture(QJsonArray {entryJson(u"six days old"_s, secondsAgo(6 * 24 * 3600))});
    m_retention = HistoryRetention::SevenDays;
    auto store = makeStore();
    FileWriteCounter counter(m_path);
    QVERIFY(counter.isValid());
    m_clock->advance(std::chrono::hours(hoursPassed));

    store->add(newEntry(u"new"_s, m_clock->now()));

    QCOMPARE(texts(store->entries()), kept);
    QCOMPARE(counter.count(), writes);
    QCOMPARE(texts(fileArray(m_path)), kept);
}

// Takes two entries through load, save and a second load. The first has nulls and a member the
// store does not know, the second has values for the optional members, and their ids differ in
// letter case.
void TestHistoryStore::storedFormRoundTrips()
{
    // Doubles of this size lie about 0.00000012 apart, so the literal is already rounded to the
    // nearest one. Reading the same digits from the file, and writing them again, must arrive at
    // that very double.
    const double createdAt = 700000000.123456789;
    // Written by hand, the way an older version or another tool may have left it.
    writeFixture("[{\"id\":\"6f1c2b9e-3d4a-4b5c-8d7e-9fa0b1c2d3e4\",\"createdAt\":700000000.123456789,"
                 "\"text\":\"Hello \\\"there\\\"\\n\xc3\xa9\",\"mode\":\"clean\",\"languageCode\":null,"
                 "\"includedSystemAudio\":true,\"usedSpeakerDiarization\":false,\"speakerNames\":null,"
                 "\"addedByLaterVersion\":1},"
                 "{\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\",\"createdAt\":600000000,"
                 "\"text\":\"[S1] Hi [S2] Hello\",\"mode\":\"note\",\"languageCode\":\"de\","
                 "\"includedSystemAudio\":false,\"usedSpeakerDiarization\":true,"
                 "\"speakerNames\":{\"1\":\"Ann\",\"2\":\"Bo\"}}]");

    auto store = makeStore();

    QCOMPARE(store->entries().size(), 2);
    const HistoryEntry first = store->entries().at(0);
    QCOMPARE(first.id, QUuid(u"6f1c2b9e-3d4a-4b5c-8d7e-9fa0b1c2d3e4"_s));
    // Bit for bit: QCOMPARE would forgive a rounding.
    QCOMPARE(std::bit_cast<quint64>(first.createdAt), std::bit_cast<quint64>(createdAt));
    QCOMPARE(first.text, u"Hello \"there\"\n\u00e9"_s);
    QCOMPARE(first.languageCode, std::nullopt);
    QCOMPARE(first.speakerNames, std::nullopt);
    QVERIFY(first.includedSystemAudio);
    const HistoryEntry second = store->entries().at(1);
    QCOMPARE(second.id, QUuid(u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s));
    QCOMPARE(second.languageCode, u"de"_s);
    // The outer parentheses keep the commas inside the braces from being taken as further macro
    // arguments.
    QCOMPARE(second.speakerNames, (SpeakerNames {{u"1"_s, u"Ann"_s}, {u"2"_s, u"Bo"_s}}));

    store->save();

    const QByteArray written = fileBytes(m_path);
    // Looks for the signs of indented output. The line break inside the first text does not trip
    // this, because JSON writes it as a backslash and an n.
    QVERIFY2(!written.contains('\n') && !written.contains("  "), written.constData());
    const QJsonArray array = fileArray(m_path);
    QCOMPARE(array.size(), 2);
    const QJsonObject firstJson = array.at(0).toObject();
    // keys() returns the names sorted, so this says nothing about their order in the file. Null
    // members are left out on saving, and addedByLaterVersion does not survive it.
    QCOMPARE(firstJson.keys(), (QStringList {u"createdAt"_s, u"id"_s, u"includedSystemAudio"_s, u"mode"_s, u"text"_s,
                                             u"usedSpeakerDiarization"_s}));
    // Compared as a string because QUuid ignores letter case: this id was read in lower case and
    // must be written in upper case.
    QCOMPARE(firstJson[u"id"].toString(), u"6F1C2B9E-3D4A-4B5C-8D7E-9FA0B1C2D3E4"_s);
    QCOMPARE(std::bit_cast<quint64>(firstJson[u"createdAt"].toDouble()), std::bit_cast<quint64>(createdAt));
    const QJsonObject secondJson = array.at(1).toObject();
    QCOMPARE(secondJson[u"id"].toString(), u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"_s);
    QCOMPARE(secondJson[u"languageCode"].toString(), u"de"_s);
    QCOMPARE(secondJson[u"speakerNames"].toObject(), (QJsonObject {{u"1"_s, u"Ann"_s}, {u"2"_s, u"Bo"_s}}));

    // What was written reads back as the same entries.
    const QList<HistoryEntry> saved = store->entries();
    // The first store is gone before the second one loads, so only the file can carry the entries
    // over.
    store.reset();
    QCOMPARE(makeStore()->entries(), saved);
}

void TestHistoryStore::undecodableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("contents");

    // Changes one member of an otherwise valid entry, so that a refusal can only come from that
    // member. Undefined removes the member, while Null keeps it with a null value, which is a case
    // of its own.
    const auto withMember = [](const QString& key, const QJsonValue& value) {
        QJsonObject entry = entryJson(u"valid otherwise"_s, secondsAgo(60));
        if (value.isUndefined())
            entry.remove(key);
        else
            entry.insert(key, value);
        return QJsonDocument(QJsonArray {entry}).toJson(QJsonDocument::Compact);
    };
    QTest::newRow("an entry without mode") << withMember(u"mode"_s, QJsonValue::Undefined);
    QTest::newRow("an entry without createdAt") << withMember(u"createdAt"_s, QJsonValue::Undefined);
    QTest::newRow("createdAt as a string") << withMember(u"createdAt"_s, u"2026-01-20T09:00:00Z"_s);
    QTest::newRow("null text") << withMember(u"text"_s, QJsonValue::Null);
    // JSON types are not converted into each other: 1 does not pass for true.
    QTest::newRow("a Boolean as a number") << withMember(u"includedSystemAudio"_s, 1);
    QTest::newRow("languageCode as a number") << withMember(u"languageCode"_s, 49);
    QTest::newRow("a speaker name as a number") << withMember(u"speakerNames"_s, QJsonObject {{u"1"_s, 7}});
    QTest::newRow("speakerNames as a list") << withMember(u"speakerNames"_s, QJsonArray {u"Ann"_s});
    // QUuid itself accepts braces, so asking only whether it can read the id would let this row
    // through.
    QTest::newRow("id in braces") << withMember(u"id"_s, u"{6f1c2b9e-3d4a-4b5c-8d7e-9fa0b1c2d3e4}"_s);
    QTest::newRow("id without hyphens") << withMember(u"id"_s, u"6f1c2b9e3d4a4b5c8d7e9fa0b1c2d3e4"_s);
    QTest::newRow("id not hexadecimal") << withMember(u"id"_s, u"6f1c2b9e-3d4a-4b5c-8d7e-9fa0b1c2d3eg"_s);
    QTest::newRow("an object instead of a list") << "{}"_ba;
    QTest::newRow("a number in the list") << "[1]"_ba;
    QTest::newRow("cut off mid-way") << "[{\"id\":\"6f1c2b9e-3d4a"_ba;
    // An empty file does not count as an empty history; it is kept aside like the other unreadable
    // contents.
    QTest::newRow("empty file") << QByteArray();
}

// A file that cannot be decoded stays in place after loading and is moved away only when the next
// save needs its name. Retention is set to seven days so that pruning gets its chance, and even
// then the load must not write an empty list over the old contents.
void TestHistoryStore::undecodableFileIsKeptAside()
{
    QFETCH(QByteArray, contents);
    writeFixture(contents);
    FileWriteCounter counter(m_path);
    QVERIFY(counter.isValid());
    m_retention = HistoryRetention::SevenDays;
    // Must come before makeStore(). It does more than silence the warning: Qt Test fails the test
    // if the message never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Cannot read .*history.json"_s));

    auto store = makeStore();

    QCOMPARE(store->entries().size(), 0);
    QCOMPARE(counter.count(), 0);
    QCOMPARE(fileBytes(m_path), contents);

    // The suffix is the clock's time, here fixedNow: 2026-01-20 09:30:00 becomes 20260120-093000.
    const QString aside = u"history.json.unreadable-20260120-093000"_s;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Moved .* to .*"_s + aside));
    store->add(newEntry(u"first kept"_s, m_clock->now()));

    QCOMPARE(folderEntries(m_folder), (QStringList {u"history.json"_s, aside}));
    QCOMPARE(fileBytes(m_folder + u'/' + aside), contents);
    QCOMPARE(texts(fileArray(m_path)), QStringList {u"first kept"_s});

    // Moved aside once: later saves replace the new file in place.
    store->add(newEntry(u"second kept"_s, m_clock->now()));
    QCOMPARE(folderEntries(m_folder), (QStringList {u"history.json"_s, aside}));
    QCOMPARE(texts(fileArray(m_path)), (QStringList {u"second kept"_s, u"first kept"_s}));
}

void TestHistoryStore::speakerNamesAreCleaned_data()
{
    QTest::addColumn<SpeakerNames>("names");
    // What the file must hold for speakerNames. Undefined means the member is absent altogether,
    // not an empty object.
    QTest::addColumn<QJsonValue>("stored");

    const QString family = u"\U0001F469\u200D\U0001F469\u200D\U0001F467"_s; // one character, eight UTF-16 units
    const QString accented = u"e\u0301"_s; // e and a combining acute: one character

    QTest::newRow("trimmed, blank dropped, long cut")
        << SpeakerNames {{u"1"_s, u"  Ann  "_s}, {u"2"_s, u"   "_s}, {u"3"_s, QString(50, u'a')}}
        << QJsonValue(QJsonObject {{u"1"_s, u"Ann"_s}, {u"3"_s, QString(40, u'a')}});
    QTest::newRow("line breaks and tabs are blanks")
        << SpeakerNames {{u"1"_s, u"\n\tBo Li\r\n"_s}} << QJsonValue(QJsonObject {{u"1"_s, u"Bo Li"_s}});
    // The limit of 40 counts whole characters. Forty of these emoji take 320 UTF-16 units and the
    // accented letters of the next row take 80, so counting units would cut both far too early.
    QTest::newRow("41 emoji cut to 40") << SpeakerNames {{u"1"_s, family.repeated(41)}}
                                        << QJsonValue(QJsonObject {{u"1"_s, family.repeated(40)}});
    QTest::newRow("40 accented letters stay whole")
        << SpeakerNames {{u"1"_s, accented.repeated(40)}} << QJsonValue(QJsonObject {{u"1"_s, accented.repeated(40)}});
    // The entry starts out with a name under 1. It must disappear although the new names mention
    // only 2: the map is replaced, not merged.
    QTest::newRow("replaces the earlier names")
        << SpeakerNames {{u"2"_s, u"Cy"_s}} << QJsonValue(QJsonObject {{u"2"_s, u"Cy"_s}});
    QTest::newRow("only blanks leaves no names")
        << SpeakerNames {{u"1"_s, u" "_s}, {u"2"_s, u"\n"_s}} << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("no names") << SpeakerNames {} << QJsonValue(QJsonValue::Undefined);
}

// The named entry is the older one, so it comes second both in the file and in the store. One call
// must give exactly one write, also when cleaning leaves no names at all.
void TestHistoryStore::speakerNamesAreCleaned()
{
    QFETCH(SpeakerNames, names);
    QFETCH(QJsonValue, stored);
    QJsonObject named = entryJson(u"named"_s, secondsAgo(120));
    named.insert(u"speakerNames"_s, QJsonObject {{u"1"_s, u"Earlier"_s}});
    writeFixture(QJsonArray {entryJson(u"other"_s, secondsAgo(60)), named});
    auto store = makeStore();
    const QList<HistoryEntry> before = store->entries();
    FileWriteCounter counter(m_path);
    QVERIFY(counter.isValid());

    store->setSpeakerNames(names, store->entries().at(1));

    QCOMPARE(counter.count(), 1);
    const QJsonArray file = fileArray(m_path);
    // A missing member reads as Undefined, which is what the rows without remaining names expect.
    QCOMPARE(file.at(1)[u"speakerNames"], stored);
    // Compared with toJson() and not with the fixture, because saving turns the fixture's
    // lower-case id into upper case.
    QCOMPARE(file.at(0).toObject(), before.at(0).toJson());
    QCOMPARE(store->entries().at(0), before.at(0));
    const QList<HistoryEntry> after = store->entries();
    store.reset();
    // Fails if the list in memory kept the names as passed while the file got the cleaned ones.
    QCOMPARE(makeStore()->entries(), after);
}

// The entry is copied before it leaves the list, as by a caller still holding it. Naming its
// speakers must not bring it back, emit a signal or write; the spy starts after setEntries(),
// whose own signal would otherwise count.
void TestHistoryStore::speakerNamesForDeletedEntryChangeNothing()
{
    writeFixture(QJsonArray {entryJson(u"kept"_s, secondsAgo(60)), entryJson(u"deleted"_s, secondsAgo(120))});
    auto store = makeStore();
    const HistoryEntry deleted = store->entries().at(1);
    store->setEntries({store->entries().at(0)});
    const QList<HistoryEntry> remaining = store->entries();
    FileWriteCounter counter(m_path);
    QVERIFY(counter.isValid());
    QSignalSpy changed(store.get(), &HistoryStore::entriesChanged);

    store->setSpeakerNames({{u"1"_s, u"Ann"_s}}, deleted);

    QCOMPARE(store->entries(), remaining);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(counter.count(), 0);
}

void TestHistoryStore::createsOwnerOnlyFolderAndFile_data()
{
    QTest::addColumn<bool>("existingWorldReadable");

    QTest::newRow("first save") << false;
    QTest::newRow("file and folder readable by others") << true;
}

// Under a umask of 0022, the usual creation modes come out as 0755 for a folder and 0644 for a
// file, so 0700 and 0600 must come from the store. The second row asks the same of a folder and
// file that already exist with wider modes.
void TestHistoryStore::createsOwnerOnlyFolderAndFile()
{
    QFETCH(bool, existingWorldReadable);
    const UmaskScope umask(0022);
    if (existingWorldReadable) {
        writeFixture(QJsonArray {entryJson(u"earlier"_s, secondsAgo(60))});
        QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0644) == 0);
    }
    auto store = makeStore();

    store->add(newEntry(u"private words"_s, m_clock->now()));

    QCOMPARE(fileMode(m_folder), mode_t(0700));
    QCOMPARE(fileMode(m_path), mode_t(0600));
    QCOMPARE(fileArray(m_path).at(0)[u"text"].toString(), u"private words"_s);
}

void TestHistoryStore::writeFailureKeepsEntriesInMemory()
{
    // A plain file where the folder belongs: every write fails, for root too.
    QVERIFY(QDir().mkpath(m_root->path() + u"/data"_s));
    QFile blocker(m_folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("in the way");
    blocker.close();
    auto store = makeStore();
    QCOMPARE(store->entries().size(), 0);
    QVERIFY(!store->lastSaveFailed());
    QSignalSpy failureChanges(store.get(), &HistoryStore::lastSaveFailedChanged);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Tamso Dictation"_s));
    store->add(newEntry(u"first"_s, m_clock->now()));

    QCOMPARE(texts(store->entries()), QStringList {u"first"_s});
    // The store must not clear its own way by replacing the file that blocks it.
    QCOMPARE(fileBytes(m_folder), "in the way"_ba);
    QVERIFY(store->lastSaveFailed());
    QCOMPARE(failureChanges.size(), 1);

    // Once the way is clear, the next save writes everything still in memory.
    QVERIFY(QFile::remove(m_folder));
    store->add(newEntry(u"second"_s, m_clock->now()));
    QCOMPARE(texts(fileArray(m_path)), (QStringList {u"second"_s, u"first"_s}));
    QVERIFY(!store->lastSaveFailed());
    // Every save says how it went, also when that is unchanged.
    store->save();
    // The failed add, the successful add and this save give one signal each, although the last one
    // leaves the value at false.
    QCOMPARE(failureChanges.size(), 3);
}

TAMSO_TEST_GUILESS_MAIN(TestHistoryStore)
#include "TestHistoryStore.moc"
