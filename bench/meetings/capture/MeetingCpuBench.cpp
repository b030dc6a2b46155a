// What a meeting recording costs while it runs: the microphone (the test
// server's pipe source, fed at real-time pace) and the default output's
// monitor are captured, mixed, handed through the audio pipe to the speech
// client, which streams them to a loopback speech service in this process.
// Reports this process's CPU time over wall time, less the loopback service's
// and the feeder's, which run on threads of their own, and whether the
// meeting kept its clock: the seconds of audio the service heard over the
// seconds from the session's opening (its first message, when the recording's
// time begins) to the last audio. Run inside scripts/test-env:
//   scripts/test-env build/bench/tamso_meeting_cpu_bench [seconds, default 60] [--bursty] [--movie] [--stall]
// --bursty records the microphone from the sound server's sine source, which
// hands over its audio in blocks of seconds, with a tone playing into the
// speakers; --movie also records the screen, and reports how much longer the
// movie's sound runs than its picture, and where each starts and ends;
// --stall stops the sound server for 3 s in the middle of the run, as a
// server that hangs does.
#include "FakePanelWindow.h"
#include "InMemorySettings.h"
#include "LoopbackHttpsServer.h"
#include "LoopbackRealtimeServer.h"
#include "LoopbackTls.h"
#include "MovieProbe.h"
#include "ProcessUsage.h"
#include "PromptFakes.h"
#include "PulseTesting.h"
#include "SignedInSpeechAccess.h"
#include "StartedTask.h"
#include "audio/SpeechIoThread.h"
#include "dictation/SonioxDictationPipeline.h"
#include "meetings/MeetingStore.h"
#include "meetings/capture/MeetingAudioPipe.h"
#include "meetings/capture/MeetingBadgeController.h"
#include "meetings/capture/MeetingRecorder.h"
#include "meetings/capture/ScreenRecorder.h"
#include "platform/AppPaths.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/gst/GstFrameSource.h"
#include "platform/linux/gst/GstMovieWriter.h"
#include "platform/linux/pulse/GrantedMicrophonePermission.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop for a while, asleep when it has nothing to do.
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const bool bursty = arguments.contains(u"--bursty"_s);
    const bool movie = arguments.contains(u"--movie"_s);
    const bool stall = arguments.contains(u"--stall"_s);
    const int seconds =
        !arguments.isEmpty() && !arguments.first().startsWith(u"--"_s) ? std::max(1, arguments.first().toInt()) : 60;
    if (const QString missing = PulseTesting::missingEnvironment(); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    const pid_t soundServer = stall ? PulseTesting::serverProcess() : 0;
    if (stall && soundServer == 0) {
        std::fprintf(stderr, "--stall needs the test desktop's sound server\n");
        return 1;
    }
    if (!LoopbackTls::shared()) {
        std::fprintf(stderr, "%s\n", qPrintable(LoopbackTls::error()));
        return 1;
    }

    QTemporaryDir root;
    const AppPaths paths = AppPaths::underRoot(root.path());
    SystemClock clock;
    QtScheduler scheduler;
    InMemorySettings settings;
    settings.settings.setMeetingsRecordScreen(movie);
    MeetingStore store(paths, clock, scheduler);
    LoopbackTokenEndpoint tokenEndpoint;
    // The service on a thread of its own, so its share can be told apart.
    QThread serviceThread;
    serviceThread.start();
    QObject serviceContext;
    serviceContext.moveToThread(&serviceThread);
    LoopbackRealtimeServer* service = nullptr;
    QMetaObject::invokeMethod(
        &serviceContext,
        [&] {
            service = new LoopbackRealtimeServer;
            if (!service->listen()) {
                delete service;
                service = nullptr;
            }
        },
        Qt::BlockingQueuedConnection);
    const auto serviceCpuSeconds = [&] {
        double seconds = 0;
        QMetaObject::invokeMethod(
            &serviceContext,
            [&] {
                timespec used {};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
                seconds = double(used.tv_sec) + double(used.tv_nsec) / 1e9;
            },
            Qt::BlockingQueuedConnection);
        return seconds;
    };
    if (!tokenEndpoint.listen() || !service) {
        std::fprintf(stderr, "the loopback services do not listen\n");
        return 1;
    }
    LoopbackRealtimeServer& speechService = *service;
    // When audio reached the service and how much, on the service's thread.
    std::atomic<qint64> heardBytes = 0;
    std::atomic<qint64> firstHeardNs = -1;
    std::atomic<qint64> lastHeardNs = 0;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QMetaObject::invokeMethod(
        &serviceContext,
        [&] {
            speechService.setFrameObserver([&](qsizetype, const RealtimeFrame& frame) {
                qint64 unset = -1;
                firstHeardNs.compare_exchange_strong(unset, sinceStart.nsecsElapsed());
                if (frame.kind != RealtimeFrame::Binary)
                    return;
                lastHeardNs = sinceStart.nsecsElapsed();
                heardBytes += frame.payload.size();
            });
        },
        Qt::BlockingQueuedConnection);
    std::optional<PulseTesting::SineSource> sine;
    PulseTesting::Player call;
    if (bursty) {
        sine.emplace(u"tamso_bench_sine"_s, 300);
        if (!sine->loaded()) {
            std::fprintf(stderr, "the sine source did not load\n");
            return 1;
        }
        settings.settings.setPreferredInputUID(sine->name());
        call =
            PulseTesting::startPlaying(PulseTesting::sinkName(), PulseTesting::tone(1200, 8000, (seconds + 30) * 1000));
    }
    tokenEndpoint.setAnswer({200, QJsonDocument(QJsonObject {{u"api_key"_s, u"temp:bench"_s},
                                                             {u"ws_url"_s, speechService.url().toString()}})
                                      .toJson(QJsonDocument::Compact)});
    settings.settings.setTokenEndpoint(tokenEndpoint.endpoint());
    TrustingNetworkAccessManager network(QList {LoopbackTls::shared()->authority});
    SpeechIoThread speechIo;
    const auto pulse = std::make_shared<PulseConnection>(speechIo.thread());
    PulseAudioSourceDirectory audioSources(pulse);
    PulseAudioCaptureBackend captureBackend(pulse);
    GrantedMicrophonePermission microphonePermission;
    SonioxDictationPipeline pipeline({
        .credentialSources = signedInSpeechAccess(settings.settings, u"vdk_bench"_s),
        .configuration = SpeechServiceConfiguration::standard(),
        .network = network,
        .speechIo = speechIo,
        .speechIoScheduler = scheduler,
        .speechIoClock = clock,
        .microphonePermission = microphonePermission,
        .audioSources = audioSources,
        .captureBackend = captureBackend,
    });
    const ActorPtr<MeetingAudioPipe> pipe = speechIo.make<MeetingAudioPipe>();
    VirtualClock cardClock;
    PromptFakes prompts(cardClock);
    const std::unique_ptr<MeetingPromptController> prompt = prompts.make();
    CardDesk badgeDesk(cardClock);
    MeetingBadgeController badge({
        .makeWindow = [](FloatingPanelModel&) { return std::make_unique<FakePanelWindow>(); },
        .context = badgeDesk.context(),
    });
    MeetingRecorder recorder({
        .settings = settings.settings,
        .pipeline = pipeline,
        .pipe = *pipe,
        .store = store,
        .prompt = *prompt,
        .badge = badge,
        .clock = clock,
        .scheduler = scheduler,
        .makeScreenRecorder =
            [](const QString& path) {
                return std::make_unique<ScreenRecorder>(path, std::make_unique<GstFrameSource>(),
                                                        std::make_unique<GstMovieWriter>());
            },
        .openReview = [](const QUuid&) {},
        .playSound = [](QStringView) {},
        .reportUsage = [](double) {},
        .notesAvailable = [] { return false; },
        .requestNotes = [](const QUuid&) {},
    });

    recorder.start(std::nullopt, u"manual"_s, std::nullopt);
    QElapsedTimer waited;
    waited.start();
    while (recorder.phase().kind() == MeetingRecorder::Phase::Starting && waited.elapsed() < 20000)
        runFor(50);
    if (recorder.phase().kind() != MeetingRecorder::Phase::Recording) {
        std::fprintf(stderr, "the recording did not start: %s\n", qPrintable(recorder.phase().message()));
        return 1;
    }

    // A voice on the microphone for the whole run, fed at its pace on a thread of its own.
    std::atomic<bool> fed = false;
    // The feeder stands for the user's voice: its own time is not the recording's.
    double feederCpu = 0;
    std::thread speaking([&] {
        if (bursty) {
            // The sine source is the voice; it needs no feeding.
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            fed = true;
            return;
        }
        timespec before {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        PulseTesting::feedInputPipe(PulseTesting::tone(300, 8000, seconds * 1000));
        timespec after {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        feederCpu = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
        fed = true;
    });
    const double cpuBefore = processCpuSeconds();
    const double serviceBefore = serviceCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    if (stall) {
        // The server hangs in the middle of the run, then goes on.
        runFor(std::max(0, seconds * 1000 / 2 - 1500));
        ::kill(soundServer, SIGSTOP);
        runFor(3000);
        ::kill(soundServer, SIGCONT);
    }
    while (!fed)
        runFor(100);
    const double elapsed = double(wall.elapsed()) / 1000;
    speaking.join();
    const double cpu = processCpuSeconds() - cpuBefore - feederCpu;
    const double serviceCpu = serviceCpuSeconds() - serviceBefore;

    const auto stopped = startTask(recorder.stop());
    while (recorder.phase().kind() != MeetingRecorder::Phase::Idle)
        runFor(50);
    const std::optional<MeetingRecord> record = stopped->value.value_or(std::nullopt);
    sine.reset();
    qsizetype frames = 0;
    QMetaObject::invokeMethod(
        &serviceContext,
        [&] {
            if (const RealtimeConnection* connection = speechService.latest())
                frames = connection->countOf(RealtimeFrame::Binary);
            delete service;
        },
        Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    std::printf("meeting recording: %.1f s, %lld audio frames to the service; %.2f %% of one core for the "
                "recording, %.2f %% more for the loopback service, %.2f %% for the feeder\n",
                elapsed, static_cast<long long>(frames), 100 * (cpu - serviceCpu) / elapsed, 100 * serviceCpu / elapsed,
                100 * feederCpu / elapsed);
    const double heard = double(heardBytes) / (2 * PulseTesting::sampleRate);
    const double took = double(lastHeardNs - firstHeardNs) / 1e9;
    std::printf("the meeting's clock: %.3f s of audio heard over %.3f s, %.4f of the time it took\n", heard, took,
                heard / took);
    if (movie) {
        const MovieProbe probe =
            record && record->recordingPath ? MovieProbe::of(*record->recordingPath) : MovieProbe();
        if (!probe.audioSpan || !probe.videoSpan) {
            std::fprintf(stderr, "no movie with sound and picture was written\n");
            return 1;
        }
        const double sound = probe.audioSpan->end - probe.audioSpan->start;
        const double picture = probe.videoSpan->end - probe.videoSpan->start;
        std::printf("the movie: %.3f s of sound, %.3f s of picture: the sound runs %+.0f ms longer; it starts %+.0f ms "
                    "and ends %+.0f ms from the picture\n",
                    sound, picture, 1000 * (sound - picture), 1000 * (probe.audioSpan->start - probe.videoSpan->start),
                    1000 * (probe.audioSpan->end - probe.videoSpan->end));
    }
    return 0;
}
