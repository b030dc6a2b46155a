/*
 * Runs MeetingStore on real files in a temporary folder and checks that its list, the meetings
 * file and its signals agree. A test writes a fixture, makes a store over it, changes something
 * and then decodes the file again. Several stores on the same paths act as several running
 * instances, whose saves take in what the others wrote. Failed saves stay in memory and are
 * retried as the virtual clock is advanced, or once more at saveBeforeQuit(). The last test has a
 * second process save to the same file at the same time.
 */
#include "FileTesting.h"
#include "FileWriteCounter.h"
#include "TestMain.h"
#include "meetings/MeetingStore.h"
#include "meetings/MeetingsFile.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/fake/VirtualClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Names = QMap<QString, QString>;

namespace {

// The virtual clock starts here and moves only when a test advances it, so names and retry times
// that depend on it can be predicted.
const QDateTime fixedNow(QDate(2024, 3, 5), QTime(18, 0), Qt::UTC);

// The id comes from the title alone, so calling this again with the same title names a meeting
// already stored, whatever the start or movie. To rename a meeting and keep its id, assign the
// title afterwards.
MeetingRecord meetingAt(const QString& title, QTime start, std::optional<QString> movie = std::nullopt)
{
    MeetingRecord record;
    // A stable id per title keeps the fixtures readable.
    record.id = QUuid::createUuidV5(QUuid(), title);
    record.startedAt = QDateTime(QDate(2024, 3, 5), start, Qt::UTC);
    record.endedAt = record.startedAt.addSecs(1800);
    record.title = title;
    record.source = u"manual"_s;
    record.transcript = u"Speaker 1: Hello."_s;
    record.segments = {MeetingSegment {u"1"_s, 0, 900, u"Hello."_s}};
    record.recordingPath = std::move(movie);
    return record;
}

QStringList titles(const QList<MeetingRecord>& records)
{
    QStringList result;
    for (const MeetingRecord& record : records)
        result.append(record.title);
    return result;
}

// What the file holds, as titles; "<unreadable>" when it does not read.
QStringList fileTitles(const QString& path)
{
    const std::optional<QList<MeetingRecord>> records = MeetingsFile::decode(fileBytes(path));
    return records ? titles(*records) : QStringList {u"<unreadable>"_s};
}

// Creates the file but not its folder, which must exist already. True only when all 5 bytes were
// accepted.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("movie") == 5;
}

} // namespace

class TestMeetingStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so no file and no clock
    // time carries over from one to the next.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_paths = std::make_unique<AppPaths>(AppPaths::underRoot(m_root->path()));
        m_path = MeetingStore::defaultFilePath(*m_paths);
        QCOMPARE(m_path, m_root->path() + u"/data/Tamso Dictation/meetings.json"_s);
        m_clock = std::make_unique<VirtualClock>(fixedNow);
    }

    void loadsNewestFirst()
    {
        // The two meetings at ten share a start time, and the expected list keeps them in file
        // order: equal times must not be swapped by the sort.
        writeFixture({meetingAt(u"nine"_s, QTime(9, 0)), meetingAt(u"eleven"_s, QTime(11, 0)),
                      meetingAt(u"ten a"_s, QTime(10, 0)), meetingAt(u"ten b"_s, QTime(10, 0))});
        auto store = makeStore();
        QCOMPARE(titles(store->meetings()), (QStringList {u"eleven"_s, u"ten a"_s, u"ten b"_s, u"nine"_s}));
        QCOMPARE(store->meeting(meetingAt(u"ten b"_s, QTime(10, 0)).id)->title, u"ten b"_s);
        QVERIFY(!store->meeting(QUuid::createUuid()));
    }

    void ownerOnlyFilesAndNoneBeforeTheFirstChange()
    {
        // Under a mask of 022 ordinary creation gives 0755 and 0644, so the stricter modes below
        // can come only from the code that makes the folder and the file.
        const UmaskScope umask(022);
        auto store = makeStore();
        const QString folder = QFileInfo(m_path).absolutePath();
        QCOMPARE(fileMode(folder), mode_t(0700));
        // Making a store creates the folder but leaves the file to the first change.
        QVERIFY(!QFileInfo::exists(m_path));

        store->add(meetingAt(u"first"_s, QTime(9, 0)));
        QCOMPARE(fileMode(m_path), mode_t(0600));
        QCOMPARE(fileMode(folder), mode_t(0700));
        QVERIFY(!store->lastSaveFailed());
    }

    void addKeepsOneCopyFirst()
    {
        writeFixture(
            {meetingAt(u"a"_s, QTime(11, 0)), meetingAt(u"b"_s, QTime(10, 0)), meetingAt(u"c"_s, QTime(9, 0))});
        auto store = makeStore();
        QSignalSpy changed(store.get(), &MeetingStore::meetingsChanged);
        // The same title gives the id of the stored "c", so add() has to replace that record. It
        // goes to the front although it has the earliest start: add() does not sort by time.
        MeetingRecord again = meetingAt(u"c"_s, QTime(9, 0));
        again.title = u"c again"_s;
        store->add(again);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(titles(store->meetings()), (QStringList {u"c again"_s, u"a"_s, u"b"_s}));
        // The file holds exactly the list, in its order.
        QCOMPARE(MeetingsFile::decode(fileBytes(m_path)).value(), store->meetings());
    }

    void onlyKnownMeetingsAreUpdated_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QStringList>("expectedTitles");
        QTest::addColumn<int>("expectedWrites");
        QTest::newRow("known: replaced in place, saved") << true << QStringList {u"a"_s, u"b changed"_s} << 1;
        QTest::newRow("unknown: nothing changes, nothing written") << false << QStringList {u"a"_s, u"b"_s} << 0;
    }
    void onlyKnownMeetingsAreUpdated()
    {
        QFETCH(bool, known);
        QFETCH(QStringList, expectedTitles);
        QFETCH(int, expectedWrites);
        writeFixture({meetingAt(u"a"_s, QTime(11, 0)), meetingAt(u"b"_s, QTime(10, 0))});
        // The bytes show a changed content; the modification time also shows a rewrite with
        // identical bytes.
        const QByteArray before = fileBytes(m_path);
        const QDateTime modified = QFileInfo(m_path).lastModified();
        auto store = makeStore();
        // Made after the fixture and the store, so that only writes caused by update() are
        // counted.
        FileWriteCounter writes(m_path);
        QVERIFY(writes.isValid());
        QSignalSpy changed(store.get(), &MeetingStore::meetingsChanged);

        // The id is fixed before the title changes: "b" stays a known meeting, while "z" gives an
        // id the store does not hold.
        MeetingRecord changedRecord = meetingAt(known ? u"b"_s : u"z"_s, QTime(10, 0));
        changedRecord.title = u"b changed"_s;
        store->update(changedRecord);
        QCOMPARE(titles(store->meetings()), expectedTitles);
        QCOMPARE(writes.count(), expectedWrites);
        // One signal per write is expected, so the same number serves for both counts.
        QCOMPARE(changed.count(), expectedWrites);
        if (!known) {
            QCOMPARE(fileBytes(m_path), before);
            QCOMPARE(QFileInfo(m_path).lastModified(), modified);
        }
    }

    void deletingAnUnknownMeetingStillSaves()
    {
        writeFixture({meetingAt(u"a"_s, QTime(11, 0))});
        auto store = makeStore();
        FileWriteCounter writes(m_path);
        QVERIFY(writes.isValid());
        // The id matches no meeting, yet the list is written once more, unlike an update of an
        // unknown meeting. "a" must come through unchanged.
        store->deleteMeeting(meetingAt(u"z"_s, QTime(9, 0)), true);
        QCOMPARE(writes.count(), 1);
        QCOMPARE(fileTitles(m_path), QStringList {u"a"_s});
    }

    void speakerNamesAreCleaned_data()
    {
        QTest::addColumn<Names>("names");
        QTest::addColumn<Names>("expected");
        // 45 characters, each an emoji of two code points or a family of five.
        QString long45;
        // Even places hold a family of 8 UTF-16 units held together by zero-width joiners, odd
        // places an emoji of 2. The 40 characters kept are thus 20 * 8 + 20 * 2 = 200 units long,
        // and a cut by QChar would stop far too early or split a family.
        for (int i = 0; i < 45; ++i)
            long45 += i % 2 ? u"\U0001F600"_s : u"\U0001F469\u200D\U0001F469\u200D\U0001F467"_s;
        QString first40;
        for (int i = 0; i < 40; ++i)
            first40 += i % 2 ? u"\U0001F600"_s : u"\U0001F469\u200D\U0001F469\u200D\U0001F467"_s;
        // 39 letters, a blank and 5 more letters make 45 characters. The cut after 40 leaves the
        // blank at the end, which shows that trimming comes before cutting and is not repeated
        // after it.
        const QString blankAt40 = QString(39, u'a') + u' ' + u"bcdef"_s;

        QTest::newRow("trimmed, blank removed")
            << Names {{u"1"_s, u"  Ana \n"_s}, {u"2"_s, u" \t"_s}} << Names {{u"1"_s, u"Ana"_s}};
        QTest::newRow("45 characters cut to 40") << Names {{u"1"_s, long45}} << Names {{u"1"_s, first40}};
        QTest::newRow("a blank 40th character kept")
            << Names {{u"1"_s, blankAt40}} << Names {{u"1"_s, QString(39, u'a') + u' '}};
        QTest::newRow("speakers left out lose their names") << Names {} << Names {};
    }
    void speakerNamesAreCleaned()
    {
        QFETCH(Names, names);
        QFETCH(Names, expected);
        MeetingRecord named = meetingAt(u"a"_s, QTime(11, 0));
        // A name for speaker 3 is stored beforehand. None of the rows mentions that speaker, so
        // each one also shows that the new map replaces the old instead of being merged into it.
        named.speakerNames = {{u"3"_s, u"Old"_s}};
        writeFixture({named});
        auto store = makeStore();
        store->setSpeakerNames(names, named.id);
        QCOMPARE(store->meeting(named.id)->speakerNames, expected);
        QCOMPARE(MeetingsFile::decode(fileBytes(m_path))->first().speakerNames, expected);
    }

    void speakerNamesOfAnUnknownMeetingWriteNothing()
    {
        writeFixture({meetingAt(u"a"_s, QTime(11, 0))});
        auto store = makeStore();
        FileWriteCounter writes(m_path);
        QVERIFY(writes.isValid());
        // The random id belongs to no meeting, so there is nothing to name and no reason to save.
        store->setSpeakerNames({{u"1"_s, u"Ana"_s}}, QUuid::createUuid());
        QCOMPARE(writes.count(), 0);
    }

    void recordingsDirectoryIsMadeWhenFirstAskedFor()
    {
        auto store = makeStore();
        const QString expected = m_paths->movies() + u"/Tamso Rorev"_s;
        // Making the store must not create the folder; the call on the next line does.
        QVERIFY(!QFileInfo::exists(expected));
        QCOMPARE(store->recordingsDirectory(), expected);
        QVERIFY(QFileInfo(expected).isDir());
    }

    // Two meetings of the same minute name one movie file.
    void movieGoesWithTheLastMeetingThatNamesIt_data()
    {
        QTest::addColumn<bool>("includingRecording");
        QTest::addColumn<bool>("otherNamesIt");
        QTest::addColumn<bool>("movieKept");
        QTest::newRow("without the recording") << false << false << true;
        QTest::newRow("the only meeting naming it") << true << false << false;
        QTest::newRow("another meeting names it") << true << true << true;
    }
    void movieGoesWithTheLastMeetingThatNamesIt()
    {
        QFETCH(bool, includingRecording);
        QFETCH(bool, otherNamesIt);
        QFETCH(bool, movieKept);
        auto store = makeStore();
        // Asking for the directory also creates it, which touch() needs.
        const QString movie = store->recordingsDirectory() + u"/Meeting 2024-03-05 10.00.mp4"_s;
        QVERIFY(touch(movie));
        const MeetingRecord first = meetingAt(u"first"_s, QTime(10, 0, 5), movie);
        // The same path written another way.
        const MeetingRecord second =
            meetingAt(u"second"_s, QTime(10, 0, 40),
                      otherNamesIt ? std::optional(store->recordingsDirectory() + u"/./Meeting 2024-03-05 10.00.mp4"_s)
                                   : std::nullopt);
        store->add(first);
        store->add(second);

        // The movie may go only when the caller asks for it and no remaining meeting names it. The
        // "/./" in the second path means that the paths have to be compared as files, not as plain
        // text.
        store->deleteMeeting(first, includingRecording);
        QCOMPARE(titles(store->meetings()), QStringList {u"second"_s});
        QCOMPARE(QFileInfo::exists(movie), movieKept);
        // Now the second meeting is the last one naming the movie, so deleting it takes the file
        // along, even through the other spelling of its path.
        if (otherNamesIt) {
            store->deleteMeeting(second, true);
            QVERIFY(!QFileInfo::exists(movie));
        }
    }

    void unreadableFileIsSetAsideBeforeTheFirstSave_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // Each bad record starts as a valid one and gets a single flaw, so nothing else can be the
        // cause of the rejection.
        QJsonObject noTitle = meetingAt(u"a"_s, QTime(9, 0)).toJson().value();
        noTitle.remove(u"title"_s);
        QJsonObject badDate = meetingAt(u"b"_s, QTime(9, 0)).toJson().value();
        badDate.insert(u"endedAt"_s, u"2024-03-05T09:30:00.250Z"_s);
        // A good record stands beside the flaw in two of the rows. The store must still come up
        // empty: one bad record makes the whole file unreadable, and nothing is loaded in part.
        const QByteArray good = MeetingsFile::encode(meetingAt(u"good"_s, QTime(8, 0))).value();
        QTest::newRow("a record without a title")
            << '[' + good + ',' + QJsonDocument(noTitle).toJson(QJsonDocument::Compact) + ']';
        QTest::newRow("a fraction in one date") << '[' + QJsonDocument(badDate).toJson(QJsonDocument::Compact) + ']';
        QTest::newRow("a stray comma") << '[' + good + ",]";
    }
    void unreadableFileIsSetAsideBeforeTheFirstSave()
    {
        QFETCH(QByteArray, contents);
        writeFixture(contents);
        auto store = makeStore();
        QVERIFY(store->meetings().isEmpty());
        // Reading alone must not move or rewrite the file; only a save sets it aside.
        store->mergeFromFile();
        QCOMPARE(fileBytes(m_path), contents);

        store->add(meetingAt(u"new"_s, QTime(12, 0)));
        // The clock has not moved since the save, so the same time gives the name that the save
        // used.
        const QString aside = AtomicFile::asidePath(m_path, m_clock->now());
        QCOMPARE(fileBytes(aside), contents);
        QCOMPARE(fileTitles(m_path), QStringList {u"new"_s});
        QVERIFY(!store->lastSaveFailed());
    }

    void failedSaveIsPublishedAndRetriedEveryMinute()
    {
        // A plain file where the data folder belongs: nothing can be written.
        const QString folder = QFileInfo(m_path).absolutePath();
        // Only the parent is made, so that touch() can put a plain file under the folder's own
        // name.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QVERIFY(touch(folder));
        auto store = makeStore();
        QSignalSpy failed(store.get(), &MeetingStore::lastSaveFailedChanged);

        // The record stays in the list although it could not be written; the retry writes it from
        // there.
        store->add(meetingAt(u"kept"_s, QTime(9, 0)));
        QVERIFY(store->lastSaveFailed());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(titles(store->meetings()), QStringList {u"kept"_s});

        m_clock->advance(60s);
        // The signal comes again although the value is still true: it reports each failed try, not
        // only a change.
        QCOMPARE(failed.count(), 2);
        QVERIFY(store->lastSaveFailed());

        QVERIFY(QFile::remove(folder));
        // The last try was at 60 s, so the next is due at 120 s. At 119 s there must still be no
        // file, even though the way is free.
        m_clock->advance(59s);
        QVERIFY(!QFileInfo::exists(m_path));
        m_clock->advance(1s);
        QVERIFY(!store->lastSaveFailed());
        QCOMPARE(fileTitles(m_path), QStringList {u"kept"_s});
        // Written: no more tries.
        m_clock->advance(120s);
        // The successful save gave the third signal. A retry still running would have added more
        // in these two minutes.
        QCOMPARE(failed.count(), 3);
    }

    void failedSaveIsTriedOnceMoreAtQuit()
    {
        const QString folder = QFileInfo(m_path).absolutePath();
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QVERIFY(touch(folder));
        auto store = makeStore();
        store->add(meetingAt(u"kept"_s, QTime(9, 0)));
        QVERIFY(store->lastSaveFailed());
        QVERIFY(QFile::remove(folder));

        // The clock is not advanced here, so the write can come only from this call and not from
        // the minute's retry.
        store->saveBeforeQuit();
        QVERIFY(!store->lastSaveFailed());
        QCOMPARE(fileTitles(m_path), QStringList {u"kept"_s});
    }

    void twoInstancesKeepEachOthersMeetings()
    {
        auto a = makeStore();
        auto b = makeStore();
        b->add(meetingAt(u"m1"_s, QTime(9, 0)));
        QSignalSpy changed(a.get(), &MeetingStore::meetingsChanged);
        // Store a was made before m1 existed, so it learns of m1 only while saving. Writing its
        // own list alone would erase the meeting b added.
        a->add(meetingAt(u"m2"_s, QTime(10, 0)));
        QCOMPARE(titles(a->meetings()), (QStringList {u"m2"_s, u"m1"_s}));
        QCOMPARE(fileTitles(m_path), (QStringList {u"m2"_s, u"m1"_s}));
        QVERIFY(changed.count() >= 2);

        // A deletion elsewhere wins over a change of names here.
        a->deleteMeeting(meetingAt(u"m1"_s, QTime(9, 0)), false);
        // Store b still has m1 in its list and accepts the names, but its save finds that m1 has
        // gone from the file. It must drop the meeting instead of bringing it back, and takes in
        // m2 as well.
        b->setSpeakerNames({{u"1"_s, u"Ana"_s}}, meetingAt(u"m1"_s, QTime(9, 0)).id);
        QCOMPARE(fileTitles(m_path), QStringList {u"m2"_s});
        QCOMPARE(titles(b->meetings()), QStringList {u"m2"_s});
    }

    void changesElsewhereAreTakenInUnlessChangedHere()
    {
        writeFixture({meetingAt(u"x"_s, QTime(11, 0)), meetingAt(u"y"_s, QTime(10, 0))});
        auto a = makeStore();
        auto b = makeStore();
        MeetingRecord x = meetingAt(u"x"_s, QTime(11, 0));
        x.speakerNames = {{u"1"_s, u"from A"_s}};
        a->update(x);
        MeetingRecord y = meetingAt(u"y"_s, QTime(10, 0));
        y.speakerNames = {{u"1"_s, u"from B"_s}};
        // Store b still holds the old x. Its save has to tell the record it changed, y, from the
        // one it merely loaded, or it would overwrite the name set by a.
        b->update(y);

        // B took in A's change of x and kept its own of y.
        const QList<MeetingRecord> file = MeetingsFile::decode(fileBytes(m_path)).value();
        QCOMPARE(file.at(0).speakerNames, (Names {{u"1"_s, u"from A"_s}}));
        QCOMPARE(file.at(1).speakerNames, (Names {{u"1"_s, u"from B"_s}}));
        QCOMPARE(b->meetings(), file);
    }

    void startMergeShowsTheReplacedInstancesMeeting()
    {
        // Made while there is no file, so its list starts empty and the other instance's meeting
        // can reach it only through mergeFromFile().
        auto fresh = makeStore();
        // The instance a relaunch replaced stores its meeting as it quits.
        makeStore()->add(meetingAt(u"stored at quit"_s, QTime(9, 0)));
        FileWriteCounter writes(m_path);
        QVERIFY(writes.isValid());
        QSignalSpy changed(fresh.get(), &MeetingStore::meetingsChanged);

        fresh->mergeFromFile();
        QCOMPARE(titles(fresh->meetings()), QStringList {u"stored at quit"_s});
        QCOMPARE(changed.count(), 1);
        // Merging only reads: the list changes and is announced once, but nothing is written back.
        QCOMPARE(writes.count(), 0);
    }

    void heldLockFailsTheSaveAndTheRetryWrites()
    {
        auto store = makeStore();
        // The store has to lock under this same name, or the two would not exclude each other. It
        // is made first because that creates the folder the lock file needs.
        QLockFile held(m_path + u".lock"_s);
        QVERIFY(held.tryLock(0));
        store->add(meetingAt(u"waiting"_s, QTime(9, 0)));
        QVERIFY(store->lastSaveFailed());
        // Without the lock nothing may be written, not even a new file.
        QVERIFY(!QFileInfo::exists(m_path));

        held.unlock();
        m_clock->advance(60s);
        QVERIFY(!store->lastSaveFailed());
        QCOMPARE(fileTitles(m_path), QStringList {u"waiting"_s});
    }

    void unreadableFileWrittenElsewhereIsSetAside()
    {
        auto store = makeStore();
        store->add(meetingAt(u"mine"_s, QTime(9, 0)));
        // Replaces the file behind the store's back, after "mine" was saved, with a record that
        // does not decode.
        writeFixture("[{\"id\": 1}]");
        store->add(meetingAt(u"later"_s, QTime(10, 0)));
        QCOMPARE(fileBytes(AtomicFile::asidePath(m_path, m_clock->now())), "[{\"id\": 1}]"_ba);
        // An unreadable file must not count as a deletion of everything in it: "mine" is written
        // again from memory.
        QCOMPARE(fileTitles(m_path), (QStringList {u"later"_s, u"mine"_s}));
    }

    void movieNamedByAnotherInstancesMeetingIsKept()
    {
        auto a = makeStore();
        auto b = makeStore();
        const QString movie = a->recordingsDirectory() + u"/Meeting 2024-03-05 10.00.mp4"_s;
        QVERIFY(touch(movie));
        a->add(meetingAt(u"here"_s, QTime(10, 0, 5), movie));
        // Store a has not seen this meeting when it deletes its own. The decision about the movie
        // therefore has to wait until the file's meetings are taken in, or the movie would be lost
        // to "there".
        b->add(meetingAt(u"there"_s, QTime(10, 0, 30), movie));

        a->deleteMeeting(meetingAt(u"here"_s, QTime(10, 0, 5), movie), true);
        QVERIFY(QFileInfo::exists(movie));
        QCOMPARE(titles(a->meetings()), QStringList {u"there"_s});
    }

    void twoProcessesSavingAtOnceLoseNothing()
    {
        auto store = makeStore();
        QProcess other;
        // Passes the writer's output on to this test's output, so its messages show up when it
        // fails.
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QStringLiteral(TAMSO_MEETING_STORE_WRITER), {m_root->path(), u"25"_s, u"other "_s});
        QVERIFY(other.waitForStarted());
        for (int i = 0; i < 25; ++i) {
            // The counter goes into the title, so each record has an id of its own; as the seconds
            // of the start it stays within 0 to 24.
            MeetingRecord record = meetingAt(u"here %1"_s.arg(i), QTime(12, 0, i));
            store->add(record);
            // Every save has to succeed at once, without a retry, so a brief hold of the lock by
            // the other process must be waited out.
            QVERIFY(!store->lastSaveFailed());
        }
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitStatus(), QProcess::NormalExit);
        QCOMPARE(other.exitCode(), 0);

        // The other process may save after the last save here, so the list is brought up to date
        // before it is counted.
        store->mergeFromFile();
        QCOMPARE(store->meetings().size(), 50);
        QStringList inFile = fileTitles(m_path);
        QCOMPARE(inFile.size(), 50);
        // 25 meetings from each side make 50. The count after removing duplicates shows that none
        // stands twice in place of a lost one.
        inFile.removeDuplicates();
        QCOMPARE(inFile.size(), 50);
    }

private:
    // Each call gives an independent store on the same files. The one virtual clock serves as both
    // of the last two arguments, so advancing m_clock moves whatever the store takes from either.
    std::unique_ptr<MeetingStore> makeStore() { return std::make_unique<MeetingStore>(*m_paths, *m_clock, *m_clock); }

    // A failed check in here leaves only this helper: the test is marked as failed, but its
    // function runs on.
    void writeFixture(const QByteArray& contents)
    {
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(contents), contents.size());
    }

    // The records are written in the order given, so a fixture can be out of time order on
    // purpose.
    void writeFixture(const QList<MeetingRecord>& records)
    {
        QList<QByteArray> encoded;
        for (const MeetingRecord& record : records)
            encoded.append(MeetingsFile::encode(record).value());
        writeFixture(MeetingsFile::join(encoded));
    }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<AppPaths> m_paths;
    QString m_path;
    // The stores are locals of the tests, so they are gone before init() replaces the clock they
    // run on.
    std::unique_ptr<VirtualClock> m_clock;
};

TAMSO_TEST_GUILESS_MAIN(TestMeetingStore)
#include "TestMeetingStore.moc"
