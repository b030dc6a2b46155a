#include "TestMain.h"
#include "XdgOpenStub.h"
#include "platform/linux/desktop/XdgOpenLauncher.h"

#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// Files handed to the desktop's default application through a recording
// "xdg-open" first on PATH: as one fully encoded file URL, never waited for.
class TestXdgOpenLauncher : public QObject
{
    Q_OBJECT

private slots:
    void opensAFileUrl_data();
    void opensAFileUrl();
    void aMissingXdgOpenIsNoCrash();
};

void TestXdgOpenLauncher::opensAFileUrl_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("argument");

    QTest::newRow("a movie") << u"/home/ana/Videos/Tamso Rorev/Meeting 2026-03-05 15.07.mp4"_s
                             << u"file:///home/ana/Videos/Tamso%20Rorev/Meeting%202026-03-05%2015.07.mp4"_s;
    // Never an option for xdg-open.
    QTest::newRow("a name like an option") << u"/tmp/-x.mp4"_s << u"file:///tmp/-x.mp4"_s;
    QTest::newRow("a hash and a percent") << u"/tmp/a#b %1.mp4"_s << u"file:///tmp/a%23b%20%251.mp4"_s;
}

void TestXdgOpenLauncher::opensAFileUrl()
{
    QFETCH(QString, path);
    QFETCH(QString, argument);

    XdgOpenStub xdgOpen;
    QVERIFY(xdgOpen.isValid());
    QVERIFY(xdgOpen.answer(0, 1));
    XdgOpenLauncher launcher;
    QProcess* run = launcher.start(QUrl::fromLocalFile(path));
    QVERIFY(run);
    // Back at once, long before the application it started is done.
    QCOMPARE(xdgOpen.endedRuns(), 0);
    QTRY_COMPARE(xdgOpen.calls(), QStringList {argument});
}

void TestXdgOpenLauncher::aMissingXdgOpenIsNoCrash()
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    XdgOpenLauncher launcher;
    QProcess* run = launcher.start(QUrl::fromLocalFile(u"/tmp/x.mp4"_s));
    qputenv("PATH", path);
    QVERIFY(run);
    // It could not start and goes by itself.
    QPointer<QProcess> watched(run);
    QTRY_VERIFY(!watched);
}

TAMSO_TEST_GUILESS_MAIN(TestXdgOpenLauncher)
#include "TestXdgOpenLauncher.moc"
