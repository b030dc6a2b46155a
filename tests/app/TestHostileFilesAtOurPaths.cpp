/*
 * Puts a FIFO, a folder or a listening socket where a store expects its file, then uses the store
 * and checks the time taken and what is left on disk. The data function crosses four stores with
 * three kinds, and each row works in a temporary root of its own. Meetings, history and defaults
 * must end with a regular file in place and the obstacle renamed beside it, while the probe log
 * must refuse to write. A second test saves small files through three stores, then runs a separate
 * executable on the same root and judges it by its exit code.
 */
#include "TestMain.h"
#include "core/HistoryStore.h"
#include "insertion/ProbeLog.h"
#include "meetings/MeetingStore.h"
#include "platform/AppPaths.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// GCC says so with a macro, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER
#endif
#endif

using namespace Qt::StringLiterals;

namespace {

// The times are fixed, 09:00 to 09:01 UTC, so the record does not depend on any clock; the id is
// new on each call.
MeetingRecord meeting()
{
    MeetingRecord record;
    record.id = QUuid::createUuid();
    record.startedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    record.endedAt = record.startedAt.addSecs(60);
    record.title = u"Sync"_s;
    record.source = u"manual"_s;
    record.transcript = u"Speaker 1: hi"_s;
    return record;
}

HistoryEntry entry()
{
    HistoryEntry kept;
    kept.id = QUuid::createUuid();
    kept.createdAt = 800'000'000;
    kept.text = u"hello"_s;
    kept.mode = u"clean"_s;
    return kept;
}

} // namespace

// What lies at the app's own paths is not trusted: a FIFO, a folder or a
// socket there never holds the app up, and each store treats it as the
// unreadable file it is; a small file takes memory by its size.
class TestHostileFilesAtOurPaths : public QObject
{
    Q_OBJECT

private slots:
    void nothingHangsAndNothingIsLost_data();
    void nothingHangsAndNothingIsLost();
    void storesLoadUnderAMemoryLimit();
};

void TestHostileFilesAtOurPaths::nothingHangsAndNothingIsLost_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("kind");

    // Four stores by three kinds give twelve rows, named like "history, fifo".
    for (const QString& store : {u"meetings"_s, u"history"_s, u"defaults"_s, u"probe log"_s}) {
        for (const QString& kind : {u"fifo"_s, u"folder"_s, u"socket"_s})
            QTest::newRow(qPrintable(store + u", "_s + kind)) << store << kind;
    }
}

void TestHostileFilesAtOurPaths::nothingHangsAndNothingIsLost()
{
    QFETCH(QString, store);
    QFETCH(QString, kind);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const AppPaths paths = AppPaths::underRoot(root.path());
    VirtualClock clock;
    const QString path = store == u"meetings"_s   ? MeetingStore::defaultFilePath(paths)
                         : store == u"history"_s  ? HistoryStore::defaultFilePath(paths)
                         : store == u"defaults"_s ? paths.defaultsFile()
                                                  : ProbeLog::pathIn(paths);
    // Only the parent folder is made: the last part of the path must stay free for the obstacle.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Declared outside the branches so that it still listens while the store runs; closing a
    // QLocalServer removes its socket file.
    QLocalServer socket;
    if (kind == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(socket.listen(path));

    // Started after the set-up, so only the store's own work counts.
    QElapsedTimer elapsed;
    elapsed.start();
    if (store == u"meetings"_s) {
        MeetingStore meetings(paths, clock, clock);
        QVERIFY(meetings.meetings().isEmpty());
        // Kept aside, then written in its place.
        meetings.add(meeting());
        QVERIFY(!meetings.lastSaveFailed());
    } else if (store == u"history"_s) {
        HistoryStore history(paths, clock, {});
        QVERIFY(history.entries().isEmpty());
        history.add(entry());
        history.save();
        QVERIFY(!history.lastSaveFailed());
    } else if (store == u"defaults"_s) {
        JsonFileUserDefaults defaults(path, clock);
        QVERIFY(!defaults.object(u"speech.languageCode"_s));
        defaults.set(u"speech.languageCode"_s, u"da"_s);
    } else {
        ProbeLog log(path);
        QVERIFY(!log.append(u"PROBE trusted=true target=nil"_s));
    }
    // Catches waits that end, but late; a call that blocks for good never gets here.
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));

    const QFileInfo after(path);
    if (store == u"probe log"_s) {
        // Left as it was: not the log's to replace.
        QVERIFY(!after.isFile());
    } else {
        // False for a FIFO, a folder and a socket alike, so true means a new file took the path.
        QVERIFY(after.isFile());
        // What lay there was moved aside, not destroyed.
        const QStringList aside =
            QDir(after.absolutePath())
                .entryList({after.fileName() + u".unreadable-*"_s}, QDir::System | QDir::AllEntries);
        // QDir lists FIFOs and sockets only with the System filter; a folder comes in through
        // AllEntries.
        QCOMPARE(aside.size(), 1);
    }
}

void TestHostileFilesAtOurPaths::storesLoadUnderAMemoryLimit()
{
#ifdef UNDER_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer maps terabytes of shadow memory: no address-space limit fits under it");
#endif
    QTemporaryDir root;
    const AppPaths paths = AppPaths::underRoot(root.path());
    {
        // The block ends before the child starts, so the stores are destroyed by then; the clock
        // comes first to outlive them.
        VirtualClock clock;
        MeetingStore meetings(paths, clock, clock);
        meetings.add(meeting());
        HistoryStore history(paths, clock, {});
        history.add(entry());
        history.save();
        JsonFileUserDefaults defaults(paths.defaultsFile(), clock);
        defaults.set(u"speech.languageCode"_s, u"da"_s);
    }
    QProcess child;
    child.start(QStringLiteral(TAMSO_STORES_UNDER_MEMORY_LIMIT), {root.path()});
    QVERIFY(child.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0,
             qPrintable(QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError())));
}

TAMSO_TEST_GUILESS_MAIN(TestHostileFilesAtOurPaths)
#include "TestHostileFilesAtOurPaths.moc"
