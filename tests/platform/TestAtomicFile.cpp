/*
 * Exercises AtomicFile against real files in temporary folders: the modes and contents a write
 * leaves, what remains after a failed one, the names given to files set aside, and the sweep of
 * old temporary files. The tests run as pairs of data rows and checks where several cases share
 * one course. Helpers in the unnamed namespace prepare modes, contents and ages, and a scope
 * object lowers the process's file size limit to make a write fail partway. Folder listings are
 * compared as well as contents, so a stray temporary file shows up.
 */
#include "FileTesting.h"
#include "TestMain.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void createsOwnerOnlyFileAndFolders_data();
    void createsOwnerOnlyFileAndFolders();
    void replacesFileAndTightensOnlyItsFolder();
    void failureLeavesPreviousFile_data();
    void failureLeavesPreviousFile();
    void writesPartsAsOneFile_data();
    void writesPartsAsOneFile();
    void renameAsideKeepsEveryCopy();
    void renameAsideOfMissingFile();
    void removesLeftoverTemporaryFiles_data();
    void removesLeftoverTemporaryFiles();
};

namespace {

enum class Failure { TargetIsFolder, ParentIsFile, FileTooLarge };

// A failing check in this helper marks the test as failed but returns only from the helper, not
// from the test that called it. The same goes for createFile() and setAge().
void setMode(const QString& path, mode_t mode)
{
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// The marker text keeps a file that cannot be opened from passing for an empty one in a
// comparison.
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
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

// Moves the modification time into the past: 120 minutes become -7200 seconds. ReadWrite keeps the
// contents, which WriteOnly would truncate.
void setAge(const QString& path, int minutes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60 * minutes), QFileDevice::FileModificationTime));
}

// Writes past `limit` bytes fail with EFBIG, for root as for anyone else.
class FileSizeLimitScope
{
public:
    explicit FileSizeLimitScope(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
        // write return EFBIG instead.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_previous;
        // Only the soft limit goes down. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit goes back up before the signal handler returns, so no write meets the low limit
    // with the default action in place.
    ~FileSizeLimitScope()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

// Lets the enum be used as a test data column. The macro has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Failure)

void TestAtomicFile::createsOwnerOnlyFileAndFolders_data()
{
    // An octal umask, whose bits are taken away from the mode asked for at creation. With 0377, a
    // folder created as 0700 starts out as 0400, which its owner cannot enter unless root, so the
    // nested folders and the file depend on the modes being corrected along the way.
    QTest::addColumn<int>("mask");

    QTest::newRow("usual umask") << 0022;
    // Nothing masked: the modes must come from us, not from the umask.
    QTest::newRow("no umask") << 0;
    // Owner bits masked: the modes are restored after creation.
    QTest::newRow("owner bits masked") << 0377;
}

void TestAtomicFile::createsOwnerOnlyFileAndFolders()
{
    QFETCH(int, mask);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"a/b/defaults.json"_s);

    {
        // The block confines the mask to the write; the checks after it run outside the scope.
        const UmaskScope scope {mode_t(mask)};
        AtomicFile::write(path, "{}\n");
    }

    QCOMPARE(contentsOf(path), "{}\n"_ba);
    QCOMPARE(fileMode(path), mode_t(0600));
    QCOMPARE(fileMode(root.filePath(u"a"_s)), mode_t(0700));
    QCOMPARE(fileMode(root.filePath(u"a/b"_s)), mode_t(0700));
    QCOMPARE(folderEntries(root.filePath(u"a/b"_s)), QStringList {u"defaults.json"_s});
}

void TestAtomicFile::replacesFileAndTightensOnlyItsFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString parent = root.filePath(u"parent"_s);
    const QString folder = parent + u"/folder"_s;
    const QString path = folder + u"/settings.json"_s;
    QVERIFY(QDir().mkpath(folder));
    setMode(parent, 0755);
    setMode(folder, 0755);
    // The new text is shorter on purpose: overwriting in place without truncating would leave the
    // tail of the old text behind "new".
    createFile(path, "old contents that are longer than the new ones");
    setMode(path, 0644);

    AtomicFile::write(path, "new");

    QCOMPARE(contentsOf(path), "new"_ba);
    QCOMPARE(fileMode(path), mode_t(0600));
    QCOMPARE(fileMode(folder), mode_t(0700));
    // Folders further up belong to the user, not to us.
    QCOMPARE(fileMode(parent), mode_t(0755));
    QCOMPARE(folderEntries(folder), QStringList {u"settings.json"_s});
}

void TestAtomicFile::failureLeavesPreviousFile_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("error");

    // Each of these fails for root too, which ignores permission bits.
    QTest::newRow("target is a folder") << Failure::TargetIsFolder << EISDIR;
    QTest::newRow("parent is a regular file") << Failure::ParentIsFile << ENOTDIR;
    QTest::newRow("write fails halfway") << Failure::FileTooLarge << EFBIG;
}

void TestAtomicFile::failureLeavesPreviousFile()
{
    QFETCH(Failure, failure);
    QFETCH(int, error);
    QTemporaryDir root;
    QVERIFY(root.isValid());

    QString path;
    QString folder;
    // Set per case and run after the failed write. The lambdas capture locals by reference, so
    // they must not outlive this function.
    std::function<void()> checkUntouched;
    switch (failure) {
    case Failure::TargetIsFolder:
        folder = root.path();
        path = root.filePath(u"defaults.json"_s);
        QVERIFY(QDir().mkpath(path));
        // The file inside shows whether the folder was emptied or replaced, not merely whether
        // something still has that name.
        createFile(path + u"/inside"_s, "kept");
        checkUntouched = [&] {
            QVERIFY(QFileInfo(path).isDir());
            QCOMPARE(contentsOf(path + u"/inside"_s), "kept"_ba);
        };
        break;
    case Failure::ParentIsFile:
        folder = root.path();
        path = root.filePath(u"plain/defaults.json"_s);
        // "plain" is a regular file where the target path needs a folder, so no folder can be made
        // there.
        createFile(root.filePath(u"plain"_s), "kept");
        checkUntouched = [&] {
            QCOMPARE(contentsOf(root.filePath(u"plain"_s)), "kept"_ba);
        };
        break;
    case Failure::FileTooLarge:
        folder = root.path();
        path = root.filePath(u"defaults.json"_s);
        createFile(path, "kept");
        checkUntouched = [&] {
            QCOMPARE(contentsOf(path), "kept"_ba);
        };
        break;
    }
    // Taken once the case is set up, so that the listing after the failure must match it exactly.
    const QStringList before = folderEntries(folder);

    QString description;
    try {
        // Engaged for one case only, and declared inside the try block so that unwinding lifts the
        // limit before the handler and the checks run. The limit covers the whole process,
        // including any test output that goes to a file.
        std::optional<FileSizeLimitScope> limit;
        if (failure == Failure::FileTooLarge)
            limit.emplace(16);
        // 65536 bytes against a limit of 16, so the write starts and cannot finish.
        AtomicFile::write(path, QByteArray(64 * 1024, 'x'));
    } catch (const FileWriteError& thrown) {
        description = thrown.description();
    }

    QVERIFY2(!description.isEmpty(), "no FileWriteError");
    // The message has to name the target's folder and carry the system's text for the expected
    // error code.
    QVERIFY2(description.contains(QFileInfo(path).absolutePath()), qPrintable(description));
    QVERIFY2(description.contains(qt_error_string(error)), qPrintable(description));
    checkUntouched();
    // No temporary file is left behind.
    QCOMPARE(folderEntries(folder), before);
}

void TestAtomicFile::writesPartsAsOneFile_data()
{
    QTest::addColumn<QList<qsizetype>>("sizes");
    constexpr qsizetype mebibyte = 1 << 20;
    QTest::newRow("one part") << QList<qsizetype> {10};
    QTest::newRow("no parts") << QList<qsizetype> {};
    QTest::newRow("small parts, some empty") << QList<qsizetype> {1, 0, 64 * 1024, 1, 0};
    // No part reaches a mebibyte alone, but together they hold 1433602 bytes, more than the
    // 1048576 of one.
    QTest::newRow("small parts past a mebibyte") << QList<qsizetype> {700 * 1024, 1, 700 * 1024, 1};
    QTest::newRow("a large part between small ones") << QList<qsizetype> {3, mebibyte + 5, 2, mebibyte, 7};
}

void TestAtomicFile::writesPartsAsOneFile()
{
    QFETCH(QList<qsizetype>, sizes);
    QList<QByteArray> parts;
    // Each part gets its own letter, so a lost, repeated or swapped part changes the result: sizes
    // 1, 0 and 2 would give "a", nothing and "cc".
    for (qsizetype i = 0; i < sizes.size(); ++i)
        parts.append(QByteArray(sizes.at(i), char('a' + i)));
    const QByteArray whole = parts.join();

    QTemporaryDir root;
    const QString path = root.filePath(u"parts.json"_s);
    // The views point into the arrays of parts, which must stay alive and unchanged during the
    // call.
    AtomicFile::write(path, QList<QByteArrayView>(parts.cbegin(), parts.cend()));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), whole);
}

void TestAtomicFile::renameAsideKeepsEveryCopy()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"defaults.json"_s);
    // 05:06:07 at UTC+2: the name carries the UTC time.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone(2 * 3600));
    const QString stem = path + u".unreadable-20260304-030607"_s;

    createFile(path, "first");
    // The same time is passed on each call, so the names collide and a counter has to tell them
    // apart: first the bare stem, then -2, and -4 once -3 is taken.
    QCOMPARE(AtomicFile::renameAside(path, now), stem);
    createFile(path, "second");
    QCOMPARE(AtomicFile::renameAside(path, now), stem + u"-2"_s);
    // A name taken by something else is skipped too.
    createFile(stem + u"-3"_s, "someone else's");
    createFile(path, "third");
    QCOMPARE(AtomicFile::renameAside(path, now), stem + u"-4"_s);

    QVERIFY(!QFile::exists(path));
    QCOMPARE(contentsOf(stem), "first"_ba);
    QCOMPARE(contentsOf(stem + u"-2"_s), "second"_ba);
    QCOMPARE(contentsOf(stem + u"-3"_s), "someone else's"_ba);
    QCOMPARE(contentsOf(stem + u"-4"_s), "third"_ba);
}

void TestAtomicFile::renameAsideOfMissingFile()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());

    // With nothing to rename the result is an empty string, and the listing below shows that no
    // file was created.
    QCOMPARE(AtomicFile::renameAside(root.filePath(u"defaults.json"_s), QDateTime::currentDateTimeUtc()), QString());
    QCOMPARE(folderEntries(root.path()), QStringList());
}

void TestAtomicFile::removesLeftoverTemporaryFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minutesOld");
    QTest::addColumn<bool>("removed");

    // The suffix that counts has six letters or digits after ".tmp-", with a file name before it.
    // By age, the rows place the cutoff between 30 minutes, which is kept, and 61, which is
    // removed.
    QTest::newRow("a write cut short two hours ago") << u"history.json.tmp-Ab3xZ9"_s << 120 << true;
    QTest::newRow("of another file of the folder") << u"defaults.json.tmp-000000"_s << 61 << true;
    QTest::newRow("a write that may still run") << u"history.json.tmp-Ab3xZ9"_s << 30 << false;
    QTest::newRow("not ours: longer suffix") << u"history.json.tmp-Ab3xZ9a"_s << 120 << false;
    QTest::newRow("not ours: other characters") << u"history.json.tmp-Ab3_Z9"_s << 120 << false;
    QTest::newRow("not ours: no name before it") << u".tmp-Ab3xZ9"_s << 120 << false;
    QTest::newRow("a file set aside for the user") << u"history.json.unreadable-20260304-030607"_s << 120 << false;
}

void TestAtomicFile::removesLeftoverTemporaryFiles()
{
    QFETCH(QString, name);
    QFETCH(int, minutesOld);
    QFETCH(bool, removed);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString leftover = root.filePath(name);
    createFile(leftover, "half written");
    // The age is set last because writing the contents would renew the modification time.
    setAge(leftover, minutesOld);
    // The same name in a folder below is another folder's business.
    QVERIFY(QDir(root.path()).mkdir(u"other"_s));
    const QString elsewhere = root.filePath(u"other/"_s + name);
    createFile(elsewhere, "half written");
    setAge(elsewhere, minutesOld);

    // The sweep is a side effect of writing, and it covers leftovers of other files in the same
    // folder: writing defaults.json removes the one of history.json.
    AtomicFile::write(root.filePath(u"defaults.json"_s), "{}");

    QCOMPARE(QFile::exists(leftover), !removed);
    QVERIFY(QFile::exists(elsewhere));
    QCOMPARE(contentsOf(root.filePath(u"defaults.json"_s)), "{}"_ba);
}

TAMSO_TEST_GUILESS_MAIN(TestAtomicFile)
#include "TestAtomicFile.moc"
