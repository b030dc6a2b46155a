/*
 * Checks how starting at login is switched on, off and read back through a desktop entry in an
 * autostart folder. Each test gives XdgAutostartLoginItems a fresh temporary folder as its
 * configuration folder and a program path, then compares isEnabled() with the file on disk. The
 * entry is written either by registerApp() or by the test itself, to cover entries that something
 * else edited.
 */
#include "TestMain.h"
#include "platform/linux/desktop/XdgAutostartLoginItems.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Replaces what the file held. The contents are on disk on return, as QFile closes when it goes
// out of scope. A failed QVERIFY leaves only this helper: the calling test runs on, already marked
// as failed.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as empty, so a missing entry fails at the caller's first
    // check of its contents.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestXdgAutostartLoginItems : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void registerWritesAnEntryThatStartsTheApp();
    void unregisterRemovesTheEntry();
    void switchedOffEntriesAreNotEnabled_data();
    void switchedOffEntriesAreNotEnabled();
    void failedRegistrationThrowsAndStaysOff();

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestXdgAutostartLoginItems::init()
{
    // Runs before each test function and each data row, so no entry is carried over. The
    // assignment also deletes the folder of the run before.
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
}

void TestXdgAutostartLoginItems::registerWritesAnEntryThatStartsTheApp()
{
    XdgAutostartLoginItems items(m_config->path(), u"/opt/Tamso Rorev/bin/tamso-rorev 100%"_s);
    QVERIFY(!items.isEnabled());

    items.registerApp();
    QCOMPARE(items.entryPath(), m_config->path() + u"/autostart/com.tamso.rorev.desktop"_s);
    QVERIFY(items.isEnabled());
    const QByteArray entry = readFile(items.entryPath());
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    // The line breaks on both sides make this match a whole line, not the tail of a longer key or
    // value.
    QVERIFY(entry.contains("\nType=Application\n"));
    // Quoted because of the blank; the percent sign doubled so no launcher reads a field code.
    QVERIFY2(entry.contains("\nExec=\"/opt/Tamso Rorev/bin/tamso-rorev 100%%\"\n"), entry.constData());

    // Registering again keeps one valid entry.
    items.registerApp();
    QVERIFY(items.isEnabled());
}

void TestXdgAutostartLoginItems::unregisterRemovesTheEntry()
{
    XdgAutostartLoginItems items(m_config->path(), u"/usr/bin/tamso-rorev"_s);
    items.registerApp();
    items.unregisterApp();
    QVERIFY(!QFile::exists(items.entryPath()));
    QVERIFY(!items.isEnabled());
    // Nothing to remove is not a failure.
    items.unregisterApp();
}

// An entry counts as enabled unless its own group says Hidden=true or
// X-GNOME-Autostart-enabled=false. Blanks around the equals sign and the case of the value make no
// difference.
void TestXdgAutostartLoginItems::switchedOffEntriesAreNotEnabled_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("plain") << "[Desktop Entry]\nType=Application\nExec=x\n"_ba << true;
    QTest::newRow("hidden") << "[Desktop Entry]\nExec=x\nHidden=true\n"_ba << false;
    QTest::newRow("hidden, spaced") << "[Desktop Entry]\nHidden = True\n"_ba << false;
    QTest::newRow("not hidden") << "[Desktop Entry]\nHidden=false\n"_ba << true;
    QTest::newRow("gnome off") << "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n"_ba << false;
    QTest::newRow("gnome on") << "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n"_ba << true;
    // The key belongs to the group above it: this one hides the action, not the entry.
    QTest::newRow("hidden in an action group")
        << "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n"_ba << true;
}

void TestXdgAutostartLoginItems::switchedOffEntriesAreNotEnabled()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, enabled);

    XdgAutostartLoginItems items(m_config->path(), u"/usr/bin/tamso-rorev"_s);
    // QFile creates no missing folders, and registerApp() is not called here to make this one.
    QVERIFY(QDir().mkpath(m_config->path() + u"/autostart"_s));
    writeFile(items.entryPath(), entry);
    QCOMPARE(items.isEnabled(), enabled);
}

void TestXdgAutostartLoginItems::failedRegistrationThrowsAndStaysOff()
{
    // A file where the autostart folder belongs: no permission bits involved, so it fails as root too.
    writeFile(m_config->path() + u"/autostart"_s, "not a folder");
    XdgAutostartLoginItems items(m_config->path(), u"/usr/bin/tamso-rorev"_s);
    QVERIFY_THROWS_EXCEPTION(LoginItemError, items.registerApp());
    QVERIFY(!items.isEnabled());
}

TAMSO_TEST_GUILESS_MAIN(TestXdgAutostartLoginItems)
#include "TestXdgAutostartLoginItems.moc"
