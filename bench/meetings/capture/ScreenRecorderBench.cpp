// What recording the screen of a meeting costs.
//
// CPU and memory: a 1280 × 720 window moves across the 1920 × 1080 test display,
// first with the recorder off, then with it on (recording the
// display at 2560 × 1440 with a tone handed to it in 20 ms chunks from a thread
// of its own, as the meeting's audio pipe would). Reports this process's CPU time
// over wall time and its resident memory for both. A third phase runs
// gst-launch-1.0 with the same elements and properties (a live 16 kHz tone for
// the audio) on the same screen and moving window, and the app's added CPU is
// judged against it as a ratio measured in the same run.
//
// Memory growth: --growth writes an hour of movie (640 × 360 synthetic frames at
// 10 a second and the tone) through the movie writer as fast as it takes them,
// and reports how resident memory grows per hour of movie.
//
// Run inside scripts/test-env:
//   scripts/test-env build/bench/tamso_screen_recorder_bench [seconds per phase, default 60]
//   scripts/test-env build/bench/tamso_screen_recorder_bench --growth [minutes of movie, default 60]
#include "ProcessUsage.h"
#include "TonePcm.h"
#include "meetings/capture/ScreenRecorder.h"
#include "meetings/capture/ScreenRecordingSize.h"
#include "platform/linux/gst/GstFrameSource.h"
#include "platform/linux/gst/GstMovieWriter.h"
#include "platform/linux/gst/GstPicture.h"
#include "platform/linux/gst/X11MonitorArea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <gst/gst.h>
#include <stop_token>
#include <thread>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

constexpr int chunkSamples = 320;

double residentMegabytes()
{
    return double(residentKiB()) / 1024.0;
}

// A 1280 × 720 window with a fixed test pattern that moves 20 times a second,
// as a shared window or slide does in a call.
class MovingWindow : public QWidget
{
public:
    MovingWindow()
    {
        resize(1280, 720);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_tick;
            move((m_tick * 13) % 640, (m_tick * 7) % 360);
        });
        m_timer.start(50);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int i = 0; i < 16; ++i) {
            painter.fillRect(i * 80, 0, 80, 720, QColor::fromHsv(i * 22, 180, 220));
        }
        for (int y = 0; y < 720; y += 40) {
            painter.drawText(0, y, 1280, 40, Qt::AlignCenter,
                             u"Tamso Rorev — quarterly planning, slide %1"_s.arg(y / 40));
        }
    }

private:
    QTimer m_timer;
    int m_tick = 0;
};

struct Phase
{
    double cpu; // share of one core
    double residentMb;
};

Phase runFor(seconds duration)
{
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
    return {(processCpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9), residentMegabytes()};
}

// The same recording as a bare pipeline: the screen (RandR's choice, as the
// recorder makes it) scaled by the same rule, x264 as the writer sets it, and a
// live tone through the same AAC encoder into the same muxer. Its share of one core.
double gstLaunchCpu(seconds duration, const QString& path)
{
    const QRect area = x11MonitorArea().value_or(QRect());
    const QSize movie = screenRecordingSize(area.size());
    if (area.isEmpty() || movie.isEmpty())
        return -1;
    const QString description =
        u"ximagesrc use-damage=false show-pointer=true startx=%1 starty=%2 endx=%3 endy=%4"
        " ! video/x-raw,framerate=10/1 ! videoconvert ! videoscale add-borders=false"
        " ! video/x-raw,pixel-aspect-ratio=1/1,width=%5,height=%6,format=I420"
        " ! x264enc bitrate=3000 key-int-max=50 speed-preset=veryfast tune=zerolatency threads=2"
        " ! video/x-h264,profile=high"
        " ! mp4mux name=mux fragment-duration=2000 fragment-mode=first-moov-then-finalise ! filesink location=%7"
        " audiotestsrc is-live=true freq=440 ! audio/x-raw,format=S16LE,rate=16000,channels=1"
        " ! audioconvert ! avenc_aac bitrate=32000 ! mux."_s.arg(area.x())
            .arg(area.y())
            .arg(area.x() + area.width() - 1)
            .arg(area.y() + area.height() - 1)
            .arg(movie.width())
            .arg(movie.height())
            .arg(path);
    QProcess launch;
    launch.start(u"gst-launch-1.0"_s, QStringList {u"-e"_s} + QProcess::splitCommand(description));
    if (!launch.waitForStarted(5000))
        return -1;
    // Past its start-up, as the app's phase is.
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    const double before = processCpuSeconds(launch.processId());
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
    const double after = processCpuSeconds(launch.processId());
    const double share = (after - before) / (double(wall.nsecsElapsed()) / 1e9);
    ::kill(pid_t(launch.processId()), SIGINT);
    if (!launch.waitForFinished(10000))
        launch.kill();
    return before < 0 || after < 0 ? -1 : share;
}

int cpuAndMemory(seconds phase)
{
    MovingWindow window;
    window.show();
    std::printf("recorder off, %lld s ...\n", qlonglong(phase.count()));
    std::fflush(stdout);
    const Phase off = runFor(phase);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"Meeting.mp4"_s);
    {
        ScreenRecorder recorder(path, std::make_unique<GstFrameSource>(), std::make_unique<GstMovieWriter>());
        try {
            QCoro::waitFor(recorder.start());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "the recorder did not start: %s\n", error.what());
            return 1;
        }
        std::printf("recorder on, %lld s ...\n", qlonglong(phase.count()));
        std::fflush(stdout);
        std::jthread feeder([&recorder](std::stop_token stop) { TonePcm::feed(recorder, 24h, stop); });
        const Phase on = runFor(phase);
        feeder.request_stop();
        feeder.join();
        const std::optional<QString> movie = QCoro::waitFor(recorder.stop());
        std::printf("\n%-14s %10s %12s\n", "", "CPU", "resident");
        std::printf("%-14s %9.1f%% %9.0f MB\n", "recorder off", off.cpu * 100, off.residentMb);
        std::printf("%-14s %9.1f%% %9.0f MB\n", "recorder on", on.cpu * 100, on.residentMb);
        std::printf("%-14s %9.1f%% %9.0f MB   (target: at most 200 MB)\n", "added", (on.cpu - off.cpu) * 100,
                    on.residentMb - off.residentMb);
        std::printf("movie: %s, %.1f MB\n", movie ? "kept" : "none", double(QFileInfo(path).size()) / 1e6);
        std::printf("gst-launch-1.0, %lld s ...\n", qlonglong(phase.count()));
        std::fflush(stdout);
        const double bare = gstLaunchCpu(phase, folder.filePath(u"Bare.mp4"_s));
        if (bare <= 0) {
            std::fprintf(stderr, "gst-launch-1.0 did not run (gstreamer1.0-tools)\n");
            return 1;
        }
        std::printf("%-14s %9.1f%%\n", "gst-launch", bare * 100);
        std::printf("app added / gst-launch: %.2fx   (target: at most 1.15x)\n", (on.cpu - off.cpu) / bare);
    }
    return 0;
}

GstSample* syntheticFrame(GstCaps* caps, int index)
{
    constexpr gsize bytes = 640 * 360 * 4;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (gsize i = 0; i < bytes; i += 4) {
        map.data[i] = guint8(index * 3 + i / 2560);
        map.data[i + 1] = guint8(index * 5);
        map.data[i + 2] = guint8(i / 4 % 640);
        map.data[i + 3] = 0;
    }
    gst_buffer_unmap(buffer, &map);
    GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    gst_buffer_unref(buffer);
    return sample;
}

int memoryGrowth(int minutes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Hour.mp4"_s);
    GstMovieWriter writer;
    if (!writer.open(path, QSize(640, 360), QSize(640, 360))) {
        std::fprintf(stderr, "the writer did not open\n");
        return 1;
    }
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, 640,
                                        "height", G_TYPE_INT, 360, "framerate", GST_TYPE_FRACTION, 10, 1, nullptr);
    // A few distinct pictures, so the encoder has changes to code.
    std::vector<std::shared_ptr<const CapturedPicture>> pictures;
    for (int i = 0; i < 16; ++i) {
        pictures.push_back(std::make_shared<GstPicture>(syntheticFrame(caps, i)));
    }
    gst_caps_unref(caps);

    const qint64 frames = qint64(minutes) * 60 * 10;
    const qint64 warmUp = std::min<qint64>(frames / 6, 6000); // the first 10 minutes at most
    double residentAfterWarmUp = 0;
    qint64 samples = 0;
    QElapsedTimer wall;
    wall.start();
    for (qint64 frame = 0; frame < frames; ++frame) {
        const nanoseconds time = milliseconds(frame * 100);
        while (!writer.appendVideo({pictures[size_t(frame % 16)], time}, time)) {
            std::this_thread::sleep_for(1ms);
        }
        for (; samples * 1'000'000'000 / 16000 < (frame + 1) * 100'000'000; samples += chunkSamples) {
            while (!writer.appendAudio(TonePcm::chunk(samples), nanoseconds(samples * 1'000'000'000 / 16000))) {
                std::this_thread::sleep_for(1ms);
            }
        }
        if (frame + 1 == warmUp) {
            residentAfterWarmUp = residentMegabytes();
        }
        if ((frame + 1) % 6000 == 0) {
            std::printf("%3lld min of movie: %.1f MB resident\n", qlonglong((frame + 1) / 600), residentMegabytes());
            std::fflush(stdout);
        }
    }
    const double residentAtEnd = residentMegabytes();
    const bool complete = writer.finish(60s);
    const double movieMinutes = double(frames - warmUp) / 600.0;
    std::printf("\n%d min of movie written in %.0f s; complete: %s, %.0f MB\n", minutes, wall.elapsed() / 1000.0,
                complete ? "yes" : "no", double(QFileInfo(path).size()) / 1e6);
    std::printf("memory growth after the first %lld min: %.1f MB, %.1f MB per hour of movie (target: at most 16)\n",
                qlonglong(warmUp / 600), residentAtEnd - residentAfterWarmUp,
                (residentAtEnd - residentAfterWarmUp) * 60.0 / movieMinutes);
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == u"--growth"_s) {
        return memoryGrowth(arguments.size() > 1 ? arguments[1].toInt() : 60);
    }
    return cpuAndMemory(seconds(arguments.isEmpty() ? 60 : arguments[0].toInt()));
}
