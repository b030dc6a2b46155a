// How soon system audio follows the default output: two outputs play, the
// default switches between them again and again, and each time the program
// measures how long after the server made the switch (pactl has returned) the
// server shows the new output's monitor being recorded and the old one no
// longer. When the first audio of the new output then arrives is the server's
// affair: a null sink renders in blocks of up to two seconds. Run inside
// scripts/test-env:
//   scripts/test-env build/bench/tamso_follow_output_bench [switches, default 20]
#include "audio/SpeechIoThread.h"
#include "audio/SystemAudioCapture.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

// Blocks the calling thread until pactl ends, for 10 s at most. An empty result means a failure or
// a command that prints nothing, so only a caller that expects output can tell success from it.
QByteArray pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(u"pactl"_s, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return process.readAllStandardOutput().trimmed();
}

// A monitor missing from the listing counts as not recorded, just like one that is present but not
// running.
bool isRecorded(const AudioSourceListing& listing, const QString& sink)
{
    return std::any_of(listing.sources.cbegin(), listing.sources.cend(), [&](const AudioSourceInfo& source) {
        return source.name == sink + u".monitor"_s && source.isRunning;
    });
}

// Gives 0 only when each switch was followed in time, and 1 after a miss or a failed setup.
QCoro::Task<int> run(int switches)
{
    const QStringList sinks {qEnvironmentVariable("TAMSO_TEST_PULSE_SINK"), u"tamso_bench_second_output"_s};
    // On success pactl prints the new module's index, which the guard below needs to unload it.
    const QByteArray module = pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + sinks[1]});
    if (module.isEmpty()) {
        std::fprintf(stderr, "cannot load a second output\n");
        co_return 1;
    }
    // Declared before the players and the capture, so it runs after both are gone, on an early
    // co_return too. The default moves back before its sink disappears.
    const auto unload = qScopeGuard([&] {
        pactl({u"set-default-sink"_s, sinks[0]});
        pactl({u"unload-module"_s, QString::fromUtf8(module)});
    });

    // Both outputs play silence the whole time, so both run.
    QTemporaryFile silence;
    // One second is 16000 samples of 2 bytes, so 20 switches give 30 s or 960000 bytes. The flush
    // matters because pacat opens the file by name from another process.
    if (!silence.open() || silence.write(QByteArray(qint64(switches + 10) * 32000, '\0')) < 0 || !silence.flush()) {
        co_return 1;
    }
    // QList needs copyable elements and a QProcess is not, hence the shared pointers.
    QList<std::shared_ptr<QProcess>> players;
    for (const QString& sink : sinks) {
        auto player = std::make_shared<QProcess>();
        player->start(u"pacat"_s, {u"--playback"_s, u"--device="_s + sink, u"--format=s16le"_s, u"--rate=16000"_s,
                                   u"--channels=1"_s, silence.fileName()});
        if (!player->waitForStarted()) {
            std::fprintf(stderr, "cannot start pacat\n");
            co_return 1;
        }
        players.append(player);
    }
    const auto stopPlayers = qScopeGuard([&] {
        for (const auto& player : players) {
            player->kill();
            player->waitForFinished();
        }
    });

    // Declared ahead of the connection built on its thread, and so destroyed after it.
    SpeechIoThread speechIo;
    auto connection = std::make_shared<PulseConnection>(speechIo.thread());
    PulseAudioSourceDirectory directory(connection);
    PulseAudioCaptureBackend backend(connection);
    SystemAudioCapture capture(backend, [](QByteArray) {});
    try {
        co_await capture.start();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "capture did not start: %s\n", error.what());
        co_return 1;
    }
    co_await QCoro::sleepFor(500ms);

    QList<double> latencies;
    int missed = 0;
    for (int i = 0; i < switches; ++i) {
        // Switch 0 goes from sinks[0] to sinks[1], switch 1 back again; this counts on sinks[0]
        // being the default at the start.
        const QString to = sinks[(i + 1) % 2];
        const QString from = sinks[i % 2];
        pactl({u"set-default-sink"_s, to});
        const auto switched = steady_clock::now();
        bool followed = false;
        // Polls without suspending, so this thread's event loop stands still meanwhile. A latency
        // runs to the end of the first listing that shows both changes, so it includes that query.
        while (!followed && steady_clock::now() - switched < 2s) {
            const AudioSourceListing listing = directory.listSources();
            followed = isRecorded(listing, to) && !isRecorded(listing, from);
        }
        if (followed) {
            latencies.append(duration<double, std::milli>(steady_clock::now() - switched).count());
        } else {
            ++missed;
        }
        co_await QCoro::sleepFor(200ms);
    }
    capture.stop();

    std::sort(latencies.begin(), latencies.end());
    std::printf("system audio following the default output: %d switches\n", switches);
    if (!latencies.isEmpty()) {
        // Missed switches are left out of these figures. With 20 latencies the median is element
        // 10, the upper of the two middle ones.
        std::printf("  recording the new output's monitor after %.1f ms (median), %.1f ms (worst), %.1f ms (best)"
                    " (target < 100 ms)\n",
                    latencies[latencies.size() / 2], latencies.constLast(), latencies.constFirst());
    }
    std::printf("  switches not followed within 2 s: %d\n", missed);
    co_return missed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TAMSO_TEST_PULSE_SINK")) {
        std::fprintf(stderr, "run inside scripts/test-env\n");
        return 2;
    }
    // Text that is no number reads as 0 and becomes 2, the least that covers both directions.
    const int switches = app.arguments().size() > 1 ? std::max(2, app.arguments().value(1).toInt()) : 20;
    int result = 1;
    auto task = [&]() -> QCoro::Task<> {
        result = co_await run(switches);
        QCoreApplication::exit(0);
    }();
    app.exec();
    return result;
}
