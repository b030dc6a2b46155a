// What capturing costs while a dictation with system audio runs: the
// microphone (the test server's pipe source, fed at real-time pace) and the
// default output's monitor (carrying a tone) are both recorded for a while on
// the speech-io thread, which runs the sound server's loop; the captures hand
// every buffer on to the mixer there, the mixer's chunks go to a sink that
// counts them. The voice levels are taken and
// decayed as the recording panel does; with --show-levels each one is posted
// to the GUI thread first, as the panel would get it, which costs one more
// thread wake-up per microphone buffer.
//
// Reports this process's CPU time over wall time, and the sound server's
// beside it. Run inside scripts/test-env:
//   scripts/test-env build/bench/tamso_capture_bench [seconds, default 60] [--show-levels]
#include "ProcessUsage.h"
#include "audio/AudioCapture.h"
#include "audio/RealtimeAudioMixer.h"
#include "audio/SpeechIoThread.h"
#include "audio/SystemAudioCapture.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/pulse/GrantedMicrophonePermission.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryFile>
#include <QtEndian>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <numbers>
#include <pthread.h>
#include <stop_token>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

constexpr int rate = 16000;
// What a microphone hands over at a time: 2048 frames at 48 kHz.
constexpr int bufferSamples = 683;

QByteArray tone(int hz, int amplitude, qint64 samples, qint64 offset = 0)
{
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < samples; ++i) {
        const double t = double(i + offset) / rate;
        qToLittleEndian<qint16>(qint16(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * t))),
                                pcm.data() + 2 * i);
    }
    return pcm;
}

// Writes a tone into the pipe source, one microphone buffer every 42.7 ms,
// from a process of its own so its work is not counted as ours.
pid_t startPipeFeeder(const QByteArray& pipePath, seconds duration)
{
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    const int fd = ::open(pipePath.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        _exit(1);
    }
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    const qint64 total = qint64(duration.count()) * rate;
    for (qint64 written = 0; written < total; written += bufferSamples) {
        const QByteArray pcm = tone(220, 3000, bufferSamples, written);
        if (::write(fd, pcm.constData(), size_t(pcm.size())) != pcm.size()) {
            _exit(1);
        }
        next.tv_nsec += 1'000'000'000LL * bufferSamples / rate;
        if (next.tv_nsec >= 1'000'000'000L) {
            next.tv_nsec -= 1'000'000'000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    _exit(0);
}

struct ServerProcess
{
    QString name;
    qint64 pid;
};

// The sound server's processes, PulseAudio or PipeWire with its pulse server
// and session manager: those started for our runtime folder, not another
// test desktop's.
QList<ServerProcess> soundServerProcesses()
{
    const QByteArray ourRuntime = "XDG_RUNTIME_DIR=" + qgetenv("XDG_RUNTIME_DIR");
    QList<ServerProcess> found;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid) {
            continue;
        }
        QFile comm(u"/proc/%1/comm"_s.arg(pid));
        QFile environment(u"/proc/%1/environ"_s.arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || !environment.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        const bool isServer =
            name == u"pulseaudio"_s || name == u"pipewire"_s || name == u"pipewire-pulse"_s || name == u"wireplumber"_s;
        if (isServer && environment.readAll().split('\0').contains(ourRuntime)) {
            found.append({name, pid});
        }
    }
    return found;
}

double cpuSecondsOf(const QString& process)
{
    QFile stat(u"/proc/%1/stat"_s.arg(process));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold spaces: state is field 3,
    // utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

struct ThreadUse
{
    double cpuSeconds = 0;
    qint64 wakeUps = 0; // times the thread slept and was woken
};

// CPU seconds and context switches per thread of this process, by thread name.
QHash<QString, ThreadUse> threadUse()
{
    QHash<QString, ThreadUse> threads;
    for (const QString& task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/%1/comm"_s.arg(task));
        QFile status(u"/proc/self/task/%1/status"_s.arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) {
            continue;
        }
        ThreadUse& use = threads[QString::fromUtf8(comm.readAll().trimmed())];
        use.cpuSeconds += cpuSecondsOf(u"self/task/%1"_s.arg(task));
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")) {
                use.wakeUps += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
    }
    return threads;
}

// What this machine charges a thread for merely sleeping and being woken, at
// the pace of the capture's buffers: on bare metal a few microseconds, in a
// virtual machine often a hundred or more, and more when its host is busy. It
// runs beside the capture, so both pay the same price at the same time; its
// own CPU time is taken out of the process's.
class WakeUpProbe
{
public:
    WakeUpProbe()
        : m_thread([this](std::stop_token stop) {
            pthread_setname_np(pthread_self(), "wake-up-probe");
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(21ms);
                m_wakeUps.fetch_add(1, std::memory_order_relaxed);
                m_cpuMicroseconds.store(threadCpuMicroseconds(), std::memory_order_relaxed);
            }
        })
    {
    }

    double cpuSeconds() const { return m_cpuMicroseconds.load(std::memory_order_relaxed) / 1e6; }
    qint64 wakeUps() const { return m_wakeUps.load(std::memory_order_relaxed); }

private:
    static double threadCpuMicroseconds()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
    }

    std::atomic<double> m_cpuMicroseconds = 0;
    std::atomic<qint64> m_wakeUps = 0;
    std::jthread m_thread;
};

struct Counts
{
    std::atomic<qint64> microphoneBuffers = 0;
    std::atomic<qint64> microphoneBytes = 0;
    std::atomic<qint64> systemBuffers = 0;
    std::atomic<qint64> systemBytes = 0;
    std::atomic<qint64> chunks = 0;
    std::atomic<qint64> chunkBytes = 0;
    qint64 levels = 0;
    double shownLevel = 0;
};

QCoro::Task<int> run(seconds duration, bool showLevels)
{
    Counts counts;
    SpeechIoThread speechIo;
    auto connection = std::make_shared<PulseConnection>(speechIo.thread());
    PulseAudioSourceDirectory directory(connection);
    PulseAudioCaptureBackend backend(connection);
    GrantedMicrophonePermission permission;
    QtScheduler scheduler; // used on the mixer's thread, where the mixer calls it
    SystemClock clock;

    auto mixer = speechIo.make<RealtimeAudioMixer>(clock, scheduler, [&counts](QByteArray chunk) -> QCoro::Task<> {
        counts.chunks.fetch_add(1, std::memory_order_relaxed);
        counts.chunkBytes.fetch_add(chunk.size(), std::memory_order_relaxed);
        co_return;
    });
    RealtimeAudioMixer* mixerPointer = mixer.get();
    auto* gui = QCoreApplication::instance();

    SystemAudioCapture system(backend, [&counts, mixerPointer](QByteArray pcm) {
        counts.systemBuffers.fetch_add(1, std::memory_order_relaxed);
        counts.systemBytes.fetch_add(pcm.size(), std::memory_order_relaxed);
        mixerPointer->append(std::move(pcm), RealtimeAudioMixer::Source::system);
    });
    AudioCapture microphone(
        permission, AudioDeviceCatalog(directory), backend,
        [&counts, mixerPointer](QByteArray pcm) {
            counts.microphoneBuffers.fetch_add(1, std::memory_order_relaxed);
            counts.microphoneBytes.fetch_add(pcm.size(), std::memory_order_relaxed);
            mixerPointer->append(std::move(pcm), RealtimeAudioMixer::Source::microphone);
        },
        [&counts, gui, showLevels](double level) {
            const auto show = [&counts, level] {
                ++counts.levels;
                counts.shownLevel = std::max(level, 0.72 * counts.shownLevel);
            };
            if (showLevels) {
                QMetaObject::invokeMethod(gui, show, Qt::QueuedConnection);
            } else {
                show();
            }
        });

    // The tone the output plays: pacat paces it.
    QTemporaryFile toneFile;
    if (!toneFile.open()) {
        co_return 1;
    }
    toneFile.write(tone(440, 8000, qint64(duration.count() + 5) * rate));
    toneFile.flush();
    QProcess player;
    player.start(u"pacat"_s, {u"--playback"_s, u"--raw"_s, u"--format=s16le"_s, u"--rate=16000"_s, u"--channels=1"_s,
                              toneFile.fileName()});
    if (!player.waitForStarted()) {
        std::fprintf(stderr, "cannot start pacat\n");
        co_return 1;
    }

    try {
        co_await system.start();
        co_await microphone.start(QString());
    } catch (const TamsoError& error) {
        std::fprintf(stderr, "capture did not start: %s\n", error.what());
        co_return 1;
    }
    const pid_t feeder = startPipeFeeder(qgetenv("TAMSO_TEST_PULSE_INPUT_PIPE"), duration + seconds(5));

    // Measured from here: everything has started and audio flows.
    co_await QCoro::sleepFor(seconds(1));
    const QList<ServerProcess> servers = soundServerProcesses();
    QList<double> serverStart;
    for (const auto& server : servers) {
        serverStart.append(cpuSecondsOf(QString::number(server.pid)));
    }
    const auto threadsStart = threadUse();
    const qint64 chunksBefore = counts.chunks;
    const auto wallStart = steady_clock::now();
    const WakeUpProbe probe;
    const double cpuStart = processCpuSeconds();

    co_await QCoro::sleepFor(duration);

    const double probeCpu = probe.cpuSeconds();
    const qint64 probeWakeUps = probe.wakeUps();
    const double cpu = processCpuSeconds() - cpuStart - probeCpu;
    const double wakeUpCost = probeWakeUps ? probeCpu * 1e6 / double(probeWakeUps) : 0;
    const double wall = duration_cast<std::chrono::duration<double>>(steady_clock::now() - wallStart).count();
    const qint64 chunks = counts.chunks - chunksBefore;
    const auto threadsEnd = threadUse();
    QList<double> serverCpu;
    for (qsizetype i = 0; i < servers.size(); ++i) {
        serverCpu.append(cpuSecondsOf(QString::number(servers[i].pid)) - serverStart[i]);
    }

    microphone.stop();
    system.stop();
    co_await mixer->finish();
    ::kill(feeder, SIGTERM);
    ::waitpid(feeder, nullptr, 0);
    player.kill();
    player.waitForFinished();

    std::printf("capture for %.1f s of wall time (microphone and system audio into the mixer)\n", wall);
    std::printf("  this process: %.3f s CPU = %.3f %% of one core (target < 1 %%, < 0.6 s per 60 s)\n", cpu,
                100 * cpu / wall);
    for (qsizetype i = 0; i < servers.size(); ++i) {
        std::printf("  %s (pid %lld): %.3f s CPU = %.3f %% of one core\n", qPrintable(servers[i].name), servers[i].pid,
                    serverCpu[i], 100 * serverCpu[i] / wall);
    }
    qint64 wakeUps = 0;
    for (auto thread = threadsEnd.cbegin(); thread != threadsEnd.cend(); ++thread) {
        if (thread.key() == u"wake-up-probe"_s) {
            continue;
        }
        const ThreadUse start = threadsStart.value(thread.key());
        const qint64 threadWakeUps = thread->wakeUps - start.wakeUps;
        wakeUps += threadWakeUps;
        std::printf("    thread %s: %.3f s, %.1f wake-ups per second\n", qPrintable(thread.key()),
                    thread->cpuSeconds - start.cpuSeconds, double(threadWakeUps) / wall);
    }
    std::printf(
        "  meanwhile a thread that only sleeps and wakes paid %.0f us of CPU per wake-up: our %.1f wake-ups per "
        "second alone cost %.3f %% of one core at that price\n",
        wakeUpCost, double(wakeUps) / wall, double(wakeUps) * wakeUpCost / 1e4 / wall);
    const auto mean = [](qint64 bytes, qint64 buffers) {
        return buffers ? double(bytes) / 2 / double(buffers) : 0;
    };
    std::printf("  microphone: %lld buffers, %.0f samples each on average\n", qint64(counts.microphoneBuffers),
                mean(counts.microphoneBytes, counts.microphoneBuffers));
    std::printf("  system audio: %lld buffers, %.0f samples each on average\n", qint64(counts.systemBuffers),
                mean(counts.systemBytes, counts.systemBuffers));
    std::printf("  mixer: %lld chunks in the measured time (%.1f per second; 50 expected)\n", chunks,
                double(chunks) / wall);
    std::printf("  voice levels: %lld, %s\n", counts.levels,
                showLevels ? "each shown on the GUI thread"
                           : "taken on the capture thread (--show-levels posts them to the GUI thread)");
    co_return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TAMSO_TEST_PULSE_INPUT_PIPE")) {
        std::fprintf(stderr, "run inside scripts/test-env\n");
        return 2;
    }
    const QStringList arguments = app.arguments().mid(1);
    const bool showLevels = arguments.contains(u"--show-levels"_s);
    seconds duration(60);
    for (const QString& argument : arguments) {
        if (const int value = argument.toInt(); value > 0) {
            duration = seconds(value);
        }
    }
    int result = 1;
    auto task = [&]() -> QCoro::Task<> {
        result = co_await run(duration, showLevels);
        QCoreApplication::exit(0);
    }();
    app.exec();
    return result;
}
