#include "MovieProbe.h"
#include "TestMain.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestGstRecordingCrash : public QObject
{
    Q_OBJECT

private slots:
    // The movie is written in fragments, each closed at a key frame (every 5 s):
    // a recorder killed mid-meeting leaves all but the last few seconds playable.
    // The kill comes once a third fragment has begun, so two are whole on disk
    // however slowly a loaded machine encodes.
    void aKilledRecordingStillPlays()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Meeting 2026-12-13 09.30.mp4"_s);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(TAMSO_GST_RECORDING_CHILD), {path});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(20000));
        QCOMPARE(child.readLine().trimmed(), "recording");

        QTRY_VERIFY_WITH_TIMEOUT(MovieProbe::topLevelBoxesOf(path).count("moof") >= 3, 80000);
        child.kill(); // SIGKILL: nothing gets to finish the file
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const MovieProbe probe = MovieProbe::of(path);
        QVERIFY(probe.playable);
        QCOMPARE(probe.video.size(), 1);
        QCOMPARE(probe.audio.size(), 1);
        QVERIFY(probe.videoSpan && probe.audioSpan);
        QVERIFY2(probe.videoSpan->end >= 5.0, qPrintable(QString::number(probe.videoSpan->end)));
        QVERIFY2(probe.audioSpan->end >= 5.0, qPrintable(QString::number(probe.audioSpan->end)));
        QVERIFY(probe.topLevelBoxes.contains("moof"));
    }
};

TAMSO_TEST_GUILESS_MAIN(TestGstRecordingCrash)
#include "TestGstRecordingCrash.moc"
