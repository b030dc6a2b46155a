#include "CoroutineTesting.h"
#include "MovieProbe.h"
#include "TaskOutcome.h"
#include "TestMain.h"
#include "TonePcm.h"
#include "meetings/capture/ScreenRecorder.h"
#include "meetings/capture/ScreenRecorderError.h"
#include "platform/linux/gst/GstFrameSource.h"
#include "platform/linux/gst/GstMovieWriter.h"
#include "platform/linux/gst/GstRuntime.h"
#include "platform/linux/gst/X11MonitorArea.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtMath>

#include <atomic>
#include <csignal>
#include <stop_token>
#include <sys/resource.h>
#include <thread>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A window that moves across the screen and repaints, so the encoder has work.
class MovingPattern : public QWidget
{
public:
    MovingPattern()
    {
        setWindowTitle(u"moving test pattern"_s);
        resize(640, 360);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_tick;
            move((m_tick * 23) % 1280, (m_tick * 11) % 720);
            update();
        });
        m_timer.start(50);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int i = 0; i < 8; ++i) {
            painter.fillRect(i * 80, 0, 80, 360, QColor::fromHsv((i * 45 + m_tick * 7) % 360, 200, 230));
        }
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_tick));
    }

private:
    QTimer m_timer;
    int m_tick = 0;
};

// The real writer, noting whether it had failed by the time the movie was
// given up, and able to run out of time on its finish.
class WatchedWriter : public GstMovieWriter
{
public:
    WatchedWriter(bool slowFinish, std::atomic<int>& failedWhenGivenUp)
        : m_slowFinish(slowFinish)
        , m_failedWhenGivenUp(failedWhenGivenUp)
    {
    }

    bool finish(std::chrono::milliseconds timeout) override
    {
        if (!m_slowFinish)
            return GstMovieWriter::finish(timeout);
        // A finish that takes longer than it may: the end of the stream does not reach the muxer
        // before the writer gives up. Sent and not waited for, it would race the muxer, which on
        // a busy machine still completed the file now and then.
        cancel();
        return false;
    }

    void cancel() override
    {
        if (!m_givenUp.exchange(true))
            m_failedWhenGivenUp = isWriting() ? 0 : 1;
        GstMovieWriter::cancel();
    }

private:
    bool m_slowFinish;
    std::atomic<bool> m_givenUp = false;
    std::atomic<int>& m_failedWhenGivenUp;
};

// While it lives, no file of this process may grow past `bytes`: the next
// write the movie's pipeline makes fails with an error.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit
        {
            bytes, m_before.rlim_max
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    struct rlimit m_before
    {
    };
    void (*m_signal)(int) = nullptr;
};

std::unique_ptr<ScreenRecorder> realRecorder(const QString& path)
{
    return std::make_unique<ScreenRecorder>(path, std::make_unique<GstFrameSource>(),
                                            std::make_unique<GstMovieWriter>());
}

} // namespace

class TestGstScreenRecording : public QObject
{
    Q_OBJECT

private slots:
    void everyElementIsInstalled() { QCOMPARE(GstRuntime::missingElements(), QStringList()); }

    // The test display names no primary monitor.
    void withoutAPrimaryMonitorTheWholeScreenIsRecorded()
    {
        QCOMPARE(x11MonitorArea(), std::optional(QRect(0, 0, 1920, 1080)));
    }

    void recordsTheScreenWithTheAudioHandedToIt()
    {
        MovingPattern window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Meeting 2026-12-13 09.30.mp4"_s);
        auto recorder = realRecorder(path);

        QElapsedTimer recording;
        recording.start();
        QVERIFY(!CoroutineTesting::outcomeOf(recorder->start()).threw());
        // The audio pipe's pace: 20 ms chunks from a thread of its own. It keeps to the clock, so
        // it hands over all three seconds however late a busy machine wakes it.
        std::jthread feeder([&recorder](std::stop_token stop) { TonePcm::feed(*recorder, 3s, stop); });
        QTest::qWait(3100);
        feeder.join();
        const TaskOutcome<std::optional<QString>> stopped = TaskTesting::await(recorder->stop());
        QCOMPARE(*stopped.value, std::optional(path));
        // On a busy machine the stop arrives later than asked: the movie may be as long as the
        // recording really ran, never longer.
        const double ran = recording.elapsed() / 1000.0;

        const MovieProbe probe = MovieProbe::of(path);
        QVERIFY(probe.playable);
        QCOMPARE(probe.video.size(), 1);
        QCOMPARE(probe.video[0].codec, u"video/x-h264"_s);
        QCOMPARE(probe.video[0].profile, u"high"_s);
        QCOMPARE(probe.video[0].width, 2560);
        QCOMPARE(probe.video[0].height, 1440);
        QCOMPARE(probe.audio.size(), 1);
        QCOMPARE(probe.audio[0].codec, u"audio/mpeg"_s);
        QCOMPARE(probe.audio[0].mpegVersion, 4);
        QCOMPARE(probe.audio[0].sampleRate, 16000);
        QCOMPARE(probe.audio[0].channels, 1);
        QVERIFY(probe.videoSpan && probe.audioSpan);
        for (const MovieProbe::Span& span : {*probe.videoSpan, *probe.audioSpan}) {
            QVERIFY2(span.start < 0.05, qPrintable(QString::number(span.start)));
            const double length = span.end - span.start;
            QVERIFY2(length >= 2.5 && length <= ran + 0.1,
                     qPrintable(u"%1 s of a recording that ran %2 s"_s.arg(length).arg(ran)));
        }
        // At most 10 frames a second, over however long the stop took to arrive.
        const double videoSeconds = probe.videoSpan->end - probe.videoSpan->start;
        QVERIFY2(probe.videoSpan->samples <= qCeil(videoSeconds * 10) + 1,
                 qPrintable(u"%1 frames in %2 s"_s.arg(probe.videoSpan->samples).arg(videoSeconds)));
        QVERIFY(probe.topLevelBoxes.size() >= 3);
        QCOMPARE(probe.topLevelBoxes.first(), "ftyp");
        QCOMPARE(probe.topLevelBoxes.last(), "moov");
        QVERIFY(probe.topLevelBoxes.contains("mdat"));
        QVERIFY(!probe.topLevelBoxes.contains("moof"));
    }

    void aMovieCutShortKeepsWhatItWrote_data()
    {
        QTest::addColumn<bool>("writerFails");
        QTest::addColumn<bool>("slowFinish");

        QTest::newRow("the pipeline fails mid-recording") << true << false;
        QTest::newRow("the finish takes too long") << false << true;
    }

    void aMovieCutShortKeepsWhatItWrote()
    {
        QFETCH(bool, writerFails);
        QFETCH(bool, slowFinish);
        MovingPattern window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Meeting 2026-12-13 09.30.mp4"_s);
        std::atomic<int> failedWhenGivenUp = -1;
        auto recorder = std::make_unique<ScreenRecorder>(
            path, std::make_unique<GstFrameSource>(), std::make_unique<WatchedWriter>(slowFinish, failedWhenGivenUp));

        QVERIFY(!CoroutineTesting::outcomeOf(recorder->start()).threw());
        std::jthread feeder([&recorder](std::stop_token stop) { TonePcm::feed(*recorder, 14s, stop); });
        // A key frame every 5 s closes a fragment.
        QTest::qWait(7000);
        std::optional<FileSizeLimit> full;
        if (writerFails)
            full.emplace(rlim_t(QFileInfo(path).size() + 1));
        QTest::qWait(6000);
        feeder.request_stop();
        feeder.join();
        const TaskOutcome<std::optional<QString>> stopped = TaskTesting::await(recorder->stop());
        full.reset();

        QCOMPARE(failedWhenGivenUp.load(), writerFails ? 1 : 0);
        QCOMPARE(*stopped.value, std::optional(path));
        const MovieProbe probe = MovieProbe::of(path);
        QVERIFY(probe.playable);
        QCOMPARE(probe.video.size(), 1);
        QVERIFY(probe.videoSpan);
        // At least the first fragment, about two seconds, plays.
        QVERIFY2(probe.videoSpan->end >= 1.5, qPrintable(QString::number(probe.videoSpan->end)));
        QVERIFY2(probe.topLevelBoxes.contains("moof"), probe.topLevelBoxes.join(' ').constData());
    }

    void withoutAnXDisplayThereIsNoDisplayToRecord()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QTemporaryDir folder;
        const QString path = folder.filePath(u"movie.mp4"_s);
        auto recorder = realRecorder(path);

        const CoroutineTesting::Outcome started = CoroutineTesting::outcomeOf(recorder->start());
        qputenv("DISPLAY", display);

        QVERIFY(started.as<ScreenRecorderError>());
        QCOMPARE(started.description, u"No display is available to record."_s);
        QVERIFY(!QFile::exists(path));
    }

    void aFolderInTheMoviesPlaceIsLeftAlone()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"movie.mp4"_s);
        QVERIFY(QDir().mkpath(path));
        QFile inside(path + u"/kept"_s);
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.close();
        auto recorder = realRecorder(path);

        const CoroutineTesting::Outcome started = CoroutineTesting::outcomeOf(recorder->start());

        QVERIFY(started.as<ScreenRecorderError>());
        QCOMPARE(started.description, u"The recording file could not be created."_s);
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QFile::exists(path + u"/kept"_s));
        QCOMPARE(*TaskTesting::await(recorder->stop()).value, std::nullopt);
    }
};

TAMSO_TEST_MAIN(TestGstScreenRecording)
#include "TestGstScreenRecording.moc"
