// The texts adapted to a Linux desktop: none of them still sends the user to a
// macOS place, and the README lists every one, so users can find what changed.
#include "TestMain.h"
#include "core/LinuxDesktopTexts.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLinuxDesktopTexts : public QObject
{
    Q_OBJECT

private slots:
    void wordingsSayWhatToDoHere();
    void readmeListsEveryText();
};

void TestLinuxDesktopTexts::wordingsSayWhatToDoHere()
{
    for (const LinuxDesktopText& text : LinuxDesktopTexts::all) {
        QVERIFY(!text.onLinux.isEmpty());
        QVERIFY(text.onLinux != text.original);
        for (QStringView macOnly :
             {u"macOS", u"Mac", u"System Settings", u"Privacy & Security", u"Applications", u"Dock"}) {
            QVERIFY2(!text.onLinux.contains(macOnly), qPrintable(text.onLinux.toString()));
        }
    }
}

void TestLinuxDesktopTexts::readmeListsEveryText()
{
    QFile readme(QStringLiteral(TAMSO_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    // One table row per text: as first written, then as shown here.
    const QString contents = QString::fromUtf8(readme.readAll());
    for (const LinuxDesktopText& text : LinuxDesktopTexts::all) {
        const QString row = u"| \"%1\" | \"%2\" |"_s.arg(text.original, text.onLinux);
        QVERIFY2(contents.contains(row), qPrintable(u"README.md lacks the row "_s + row));
    }
}

TAMSO_TEST_GUILESS_MAIN(TestLinuxDesktopTexts)
#include "TestLinuxDesktopTexts.moc"
