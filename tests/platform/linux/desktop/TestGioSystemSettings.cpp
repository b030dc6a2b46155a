// The desktops' accessibility panels as their entries lie in the XDG data
// folders, each started by a script that records its arguments: which panel
// each desktop gets, and that an entry's Exec never passes through a shell.
#include "TestMain.h"
#include "platform/linux/desktop/GioSystemSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestGioSystemSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void panelForEachDesktop_data();
    void panelForEachDesktop();
    void execIsNeverShellCode();

private:
    void writeEntry(const QString& id, const QString& arguments, const QString& onlyShowIn);
    QStringList startedWith() const;

    QTemporaryDir m_folder;
    QString m_script;
};

void TestGioSystemSettings::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(QDir().mkpath(m_folder.filePath(u"data/applications"_s)));
    m_script = m_folder.filePath(u"record-arguments"_s);
    QFile script(m_script);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // One argument a line, written whole before the file appears under its name.
    script.write(u"#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.part\"\nmv \"%1.part\" \"%1\"\n"_s
                     .arg(m_folder.filePath(u"started"_s))
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // GLib reads the data folders once, at the first lookup: every entry is written before.
    qputenv("XDG_DATA_HOME", m_folder.filePath(u"data"_s).toUtf8());
    qputenv("XDG_DATA_DIRS", m_folder.filePath(u"data"_s).toUtf8());
    writeEntry(u"gnome-universal-access-panel"_s, u"gnome-control-center universal-access"_s, u"GNOME;Unity;"_s);
    // What reaches a shell would run: the separator and the substitution stay arguments.
    writeEntry(u"kcm_access"_s,
               u"systemsettings kcm_access ; touch %1 $(touch %2) %U"_s.arg(m_folder.filePath(u"after-separator"_s),
                                                                            m_folder.filePath(u"substituted"_s)),
               u"KDE;"_s);
}

void TestGioSystemSettings::init()
{
    QFile::remove(m_folder.filePath(u"started"_s));
}

void TestGioSystemSettings::writeEntry(const QString& id, const QString& arguments, const QString& onlyShowIn)
{
    QFile entry(m_folder.filePath(u"data/applications/"_s + id + u".desktop"_s));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write(u"[Desktop Entry]\nType=Application\nName=Accessibility\nExec=%1 %2\nOnlyShowIn=%3\nNoDisplay=true\n"_s
                    .arg(m_script, arguments, onlyShowIn)
                    .toUtf8());
}

QStringList TestGioSystemSettings::startedWith() const
{
    QFile file(m_folder.filePath(u"started"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void TestGioSystemSettings::panelForEachDesktop_data()
{
    QTest::addColumn<QString>("desktops");
    QTest::addColumn<QStringList>("arguments");

    const QStringList gnome {u"gnome-control-center"_s, u"universal-access"_s};
    QTest::newRow("GNOME") << u"GNOME"_s << gnome;
    QTest::newRow("Ubuntu's GNOME") << u"ubuntu:GNOME"_s << gnome;
    QTest::newRow("Unity") << u"Unity"_s << gnome;
    QTest::newRow("KDE") << u"KDE"_s << QStringList {u"systemsettings"_s, u"kcm_access"_s};
    // Listed most specific first: the panel made for the first wins.
    QTest::newRow("KDE, then GNOME") << u"KDE:GNOME"_s << QStringList {u"systemsettings"_s, u"kcm_access"_s};
    QTest::newRow("GNOME, then KDE") << u"GNOME:KDE"_s << gnome;
    QTest::newRow("Xfce: neither shows there") << u"XFCE"_s << QStringList();
    QTest::newRow("no desktop named") << QString() << QStringList();
}

void TestGioSystemSettings::panelForEachDesktop()
{
    QFETCH(QString, desktops);
    QFETCH(QStringList, arguments);
    // Read anew at every call, unlike GLib's own idea of the desktop.
    qputenv("XDG_CURRENT_DESKTOP", desktops.toUtf8());
    GioSystemSettings settings;

    QCOMPARE(settings.hasAccessibilitySettings(), !arguments.isEmpty());
    QCOMPARE(settings.openAccessibilitySettings(), !arguments.isEmpty());
    if (arguments.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(!QFile::exists(m_folder.filePath(u"started"_s)));
        return;
    }
    QTRY_VERIFY(QFile::exists(m_folder.filePath(u"started"_s)));
    const QStringList started = startedWith();
    QCOMPARE(started.mid(0, 2), arguments);
    // The field code for files is gone: nothing was opened with it.
    QVERIFY(!started.contains(u"%U"_s));
}

void TestGioSystemSettings::execIsNeverShellCode()
{
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    GioSystemSettings settings;
    QVERIFY(settings.openAccessibilitySettings());
    QTRY_VERIFY(QFile::exists(m_folder.filePath(u"started"_s)));
    QCOMPARE(startedWith(), QStringList({u"systemsettings"_s, u"kcm_access"_s, u";"_s, u"touch"_s,
                                         m_folder.filePath(u"after-separator"_s), u"$(touch"_s,
                                         m_folder.filePath(u"substituted"_s) + u")"_s}));
    QVERIFY(!QFile::exists(m_folder.filePath(u"after-separator"_s)));
    QVERIFY(!QFile::exists(m_folder.filePath(u"substituted"_s)));
}

TAMSO_TEST_GUILESS_MAIN(TestGioSystemSettings)
#include "TestGioSystemSettings.moc"
