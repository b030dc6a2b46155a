// The probe log holds dictated text: it is owner-only from its first byte, only
// ever appended to, and never replaces or re-modes what it finds at its place.
// Run with umask 0, so nothing but the log itself keeps other users out.
#include "FileTesting.h"
#include "TestMain.h"
#include "insertion/ProbeLog.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Each test works in its own temporary directory, appends through a ProbeLog and then reads modes,
// bytes and file types back from disk. The umask belongs to the whole process, so it is cleared
// before the first test and put back after the last. One test starts with nothing in place, the
// others with a file, a folder or a link already at the log's path.
class TestProbeLog : public QObject
{
    Q_OBJECT

private slots:
    // umask() returns the mask it replaces, which cleanupTestCase() needs to restore it.
    void initTestCase() { m_umask = ::umask(0); }
    void cleanupTestCase() { ::umask(m_umask); }
    void firstAppendMakesAnOwnerOnlyFolderAndFile();
    void existingPlaces_data();
    void existingPlaces();
    void linkAtTheLogPathIsNotFollowed();

private:
    mode_t m_umask = 022;
};

void TestProbeLog::firstAppendMakesAnOwnerOnlyFolderAndFile()
{
    QTemporaryDir root;
    const AppPaths paths = AppPaths::underRoot(root.path());
    ProbeLog log(ProbeLog::pathIn(paths));
    QCOMPARE(log.filePath(), root.filePath(u"state/Tamso Rorev/caret-probe.log"_s));

    log.append(u"INSERT app=Kate addition=[héllo·world] leadingSpace=false"_s);
    log.append(u"SETTLE"_s);

    // The fresh root is empty, so both folder levels are made during the test, and each has to be
    // 0700.
    QCOMPARE(fileMode(root.filePath(u"state"_s)), mode_t(0700));
    QCOMPARE(fileMode(root.filePath(u"state/Tamso Rorev"_s)), mode_t(0700));
    QCOMPARE(fileMode(log.filePath()), mode_t(0600));
    // The log object is still alive here, so both lines must be on disk once append() has
    // returned, each ended by one line feed.
    QCOMPARE(fileBytes(log.filePath()), "INSERT app=Kate addition=[héllo·world] leadingSpace=false\nSETTLE\n"_ba);
}

void TestProbeLog::existingPlaces_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("folderAtLogPath");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("a 0640 file with text: appended, mode kept")
        << 0755 << false << 0640 << "PROBE started trusted=true\n"_ba
        << "PROBE started trusted=true\nline\n"_ba;
    QTest::newRow("a file without a final line feed: appended as it is") << 0700 << false << 0600 << "half"_ba
                                                                         << "halfline\n"_ba;
    // The file mode and both texts are fillers here: the test reads them only when a file is at
    // the path.
    QTest::newRow("a folder where the log goes: nothing replaced") << 0755 << true << 0 << QByteArray() << QByteArray();
}

void TestProbeLog::existingPlaces()
{
    QFETCH(int, folderMode);
    QFETCH(bool, folderAtLogPath);
    QFETCH(int, fileMode);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir root;
    const QString folder = root.filePath(u"Tamso Rorev"_s);
    const QString path = folder + u"/caret-probe.log"_s;
    QVERIFY(QDir().mkpath(folder));
    // Under umask 0 mkpath() leaves the folder open to everyone, so the row's mode is set
    // explicitly.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    if (folderAtLogPath) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    }

    ProbeLog(path).append(u"line"_s);

    // The :: is needed because QFETCH declared a local int fileMode that hides the helper
    // function.
    QCOMPARE(::fileMode(folder), mode_t(folderMode));
    if (folderAtLogPath) {
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir(path).isEmpty());
    } else {
        QCOMPARE(::fileMode(path), mode_t(fileMode));
        QCOMPARE(fileBytes(path), after);
    }
}

void TestProbeLog::linkAtTheLogPathIsNotFollowed()
{
    QTemporaryDir root;
    const QString elsewhere = root.filePath(u"elsewhere"_s);
    const QString path = root.filePath(u"caret-probe.log"_s);
    // The link dangles: an open that followed it and created its target would make "elsewhere"
    // appear.
    QVERIFY(QFile::link(elsewhere, path));

    ProbeLog(path).append(u"INSERT app=Kate addition=[secret] leadingSpace=false"_s);

    QVERIFY(!QFileInfo::exists(elsewhere));
    // isSymLink() looks at the link itself, so this fails if a regular file has taken its place.
    QVERIFY(QFileInfo(path).isSymLink());
}

TAMSO_TEST_GUILESS_MAIN(TestProbeLog)
#include "TestProbeLog.moc"
