/*
 * Checks GioAppLauncher::launch against desktop entries on disk: launching by id has to run the
 * entry's program, and has to report failure for an unknown id or a program that does not exist.
 * initTestCase writes the entries and points the XDG variables at them before any test looks one
 * up. The launched program leaves its trace as a file in the same temporary folder.
 */
#include "TestMain.h"
#include "platform/linux/desktop/GioAppLauncher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Desktop entries in a data folder of the test's own, as the desktop finds them.
class TestGioAppLauncher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsTheEntrysProgram();
    void refusesWhatCannotBeStarted_data();
    void refusesWhatCannotBeStarted();

private:
    void writeEntry(const QString& id, const QString& exec);

    QTemporaryDir m_folder;
};

void TestGioAppLauncher::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(QDir().mkpath(m_folder.filePath(u"data/applications"_s)));
    // Read once, when the first entry is looked up.
    qputenv("XDG_DATA_HOME", m_folder.filePath(u"data"_s).toUtf8());
    // Replaces the system folders as well, so an entry installed on the machine cannot answer a
    // lookup.
    qputenv("XDG_DATA_DIRS", m_folder.filePath(u"data"_s).toUtf8());
    writeEntry(u"com.tamso.launch-test"_s, u"touch "_s + m_folder.filePath(u"started"_s));
    writeEntry(u"com.tamso.missing-program"_s, u"/nonexistent/tamso-rorev"_s);
}

void TestGioAppLauncher::writeEntry(const QString& id, const QString& exec)
{
    QFile entry(m_folder.filePath(u"data/applications/"_s + id + u".desktop"_s));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write(u"[Desktop Entry]\nType=Application\nName=Launch test\nExec=%1\n"_s.arg(exec).toUtf8());
}

void TestGioAppLauncher::startsTheEntrysProgram()
{
    QVERIFY(GioAppLauncher::launch(u"com.tamso.launch-test"_s));
    // The program runs in a process of its own and may create its file after launch has returned,
    // so the test polls for it.
    QTRY_VERIFY(QFile::exists(m_folder.filePath(u"started"_s)));
}

void TestGioAppLauncher::refusesWhatCannotBeStarted_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("no such entry") << u"com.tamso.no-such-entry"_s;
    QTest::newRow("program missing") << u"com.tamso.missing-program"_s;
}

void TestGioAppLauncher::refusesWhatCannotBeStarted()
{
    QFETCH(QString, id);
    QVERIFY(!GioAppLauncher::launch(id));
}

TAMSO_TEST_GUILESS_MAIN(TestGioAppLauncher)
#include "TestGioAppLauncher.moc"
