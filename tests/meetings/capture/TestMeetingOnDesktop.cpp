#include "FakePanelWindow.h"
#include "InMemorySettings.h"
#include "LoopbackHttpsServer.h"
#include "LoopbackRealtimeServer.h"
#include "LoopbackTls.h"
#include "MovieProbe.h"
#include "PromptFakes.h"
#include "PulseTesting.h"
#include "SignedInSpeechAccess.h"
#include "StartedTask.h"
#include "TestMain.h"
#include "audio/SpeechIoThread.h"
#include "dictation/SonioxDictationPipeline.h"
#include "meetings/MeetingStore.h"
#include "meetings/capture/MeetingAudioPipe.h"
#include "meetings/capture/MeetingBadgeController.h"
#include "meetings/capture/MeetingRecorder.h"
#include "meetings/capture/ScreenRecorder.h"
#include "meetings/review/MeetingReviewModel.h"
#include "platform/AppPaths.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/gst/GstFrameSource.h"
#include "platform/linux/gst/GstMovieWriter.h"
#include "platform/linux/pulse/GrantedMicrophonePermission.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <numbers>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int samplesPerSlot = 320;
constexpr int lowHz = 300;
constexpr int highHz = 1200;

// The power of one frequency in a 20-ms slot (Goertzel).
double energyAt(const qint16* samples, int count, int hz)
{
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / PulseTesting::sampleRate);
    double previous = 0;
    double beforePrevious = 0;
    for (int i = 0; i < count; ++i) {
        const double current = samples[i] / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

// A speech service that hears two voices: a low one (speaker "1") and a high
// one (speaker "2"). Each span of one voice is answered, once it ends, with a
// final token that carries the span's place in the session's audio.
class TwoVoices
{
public:
    struct Span
    {
        QString speaker;
        qint64 startMs;
        qint64 endMs;
    };

    explicit TwoVoices(LoopbackRealtimeServer& server)
        : m_server(server)
    {
        server.setFrameObserver([this](qsizetype connection, const RealtimeFrame& frame) {
            if (frame.kind == RealtimeFrame::Binary)
                hear(connection, frame.payload);
        });
    }

    // Every span answered, in order, with its connection.
    QList<std::pair<qsizetype, Span>> answered;

    // What was answered, for a failure's message.
    QString told() const
    {
        QStringList spans;
        for (const auto& [connection, span] : answered)
            spans.append(u"voice %1 at %2–%3 ms on connection %4"_s.arg(span.speaker)
                             .arg(span.startMs)
                             .arg(span.endMs)
                             .arg(connection));
        return u"answered: "_s + (spans.isEmpty() ? u"nothing"_s : spans.join(u"; "_s));
    }

private:
    void hear(qsizetype connection, const QByteArray& audio)
    {
        if (connection != m_connection) {
            m_connection = connection;
            m_pending.clear();
            m_slot = 0;
            m_open.reset();
        }
        m_pending += audio;
        while (m_pending.size() >= samplesPerSlot * 2) {
            const auto* samples = reinterpret_cast<const qint16*>(m_pending.constData());
            const double low = energyAt(samples, samplesPerSlot, lowHz);
            const double high = energyAt(samples, samplesPerSlot, highHz);
            m_pending.remove(0, samplesPerSlot * 2);
            const double loud = 100;
            const std::optional<QString> voice = low > loud && low > 4 * high    ? std::optional(u"1"_s)
                                                 : high > loud && high > 4 * low ? std::optional(u"2"_s)
                                                                                 : std::nullopt;
            note(voice);
            ++m_slot;
        }
    }

    void note(const std::optional<QString>& voice)
    {
        if (m_open && voice == m_open->speaker) {
            m_open->endMs = (m_slot + 1) * 20;
            return;
        }
        if (m_open) {
            // Short blips are no speech.
            if (m_open->endMs - m_open->startMs >= 100)
                answer(*m_open);
            m_open.reset();
        }
        if (voice)
            m_open = Span {*voice, m_slot * 20, (m_slot + 1) * 20};
    }

    void answer(const Span& span)
    {
        answered.append({m_connection, span});
        const QString word = span.speaker == "1"_L1 ? u" low"_s : u" high"_s;
        const QJsonObject token {{u"text"_s, word},
                                 {u"is_final"_s, true},
                                 {u"speaker"_s, span.speaker},
                                 {u"start_ms"_s, span.startMs},
                                 {u"end_ms"_s, span.endMs},
                                 {u"language"_s, u"en"_s}};
        m_server.sendText(QString::fromUtf8(
            QJsonDocument(QJsonObject {{u"tokens"_s, QJsonArray {token}}}).toJson(QJsonDocument::Compact)));
    }

    LoopbackRealtimeServer& m_server;
    qsizetype m_connection = -1;
    QByteArray m_pending;
    qint64 m_slot = 0;
    std::optional<Span> m_open;
};

// Bursts of a tone: `count` times `on` ms of it, then `off` ms of silence.
QByteArray bursts(int hz, int count, int on, int off)
{
    QByteArray pcm;
    for (int i = 0; i < count; ++i)
        pcm += PulseTesting::tone(hz, 12000, on) + QByteArray(PulseTesting::sampleRate * off / 1000 * 2, '\0');
    return pcm;
}

// Runs `voice` on a thread of its own while the event loop goes on; its result.
bool speak(std::function<bool()> voice)
{
    std::atomic<int> outcome = -1;
    std::thread speaking([&] { outcome = voice() ? 1 : 0; });
    QTest::qWaitFor([&] { return outcome >= 0; }, 30000);
    speaking.join();
    return outcome == 1;
}

// Whatever of this process still records or plays on the sound server.
QStringList ourStreams()
{
    QStringList ours;
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    for (const char* kind : {"source-outputs", "sink-inputs"}) {
        const QByteArray listing = PulseTesting::pactl({u"list"_s, QString::fromLatin1(kind)});
        for (const QByteArray& block : listing.split('\n')) {
            if (block.contains("application.process.id = \"" + pid + "\""))
                ours.append(QString::fromLatin1(kind));
        }
    }
    return ours;
}

// The wall clock as the recording's mixer reads it: its first reading is the
// recording's start (the mixer begins its stream then), its last one the
// recording's end (the finish sends the stream up to it). Nothing else reads it.
class MixerClock : public Clock
{
public:
    QDateTime now() const override { return m_system.now(); }
    std::chrono::nanoseconds monotonic() const override
    {
        const std::chrono::nanoseconds time = m_system.monotonic();
        qint64 unset = -1;
        m_first.compare_exchange_strong(unset, time.count());
        m_last = time.count();
        return time;
    }
    // Seconds from the first reading to the last.
    double spanSeconds() const { return m_first < 0 ? 0 : double(m_last - m_first) / 1e9; }

private:
    SystemClock m_system;
    mutable std::atomic<qint64> m_first = -1;
    mutable std::atomic<qint64> m_last = -1;
};

} // namespace

class TestMeetingOnDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void twoVoicesTwoSides_data();
    void twoVoicesTwoSides();
    void soundKeepsTheMeetingsClock();
    void wordsAfterAnOutageKeepTheirPlace();
    void soundAndPictureKeepTheRecordingsTime_data();
    void soundAndPictureKeepTheRecordingsTime();

private:
    struct Desk;
    std::unique_ptr<Desk> m_desk;
};

// The recorder on the real speech client, captures, mixer and pipe, against
// the test's sound server and loopback services. Only the windows are fakes.
struct TestMeetingOnDesktop::Desk
{
    QTemporaryDir root;
    AppPaths paths = AppPaths::underRoot(root.path());
    SystemClock clock;
    QtScheduler scheduler;
    InMemorySettings settings;
    MeetingStore store {paths, clock, scheduler};

    LoopbackTokenEndpoint tokenEndpoint;
    LoopbackRealtimeServer speechService;
    TwoVoices voices {speechService};
    TrustingNetworkAccessManager network {QList {LoopbackTls::shared()->authority}};
    SpeechIoThread speechIo;
    MixerClock mixerClock;
    std::shared_ptr<PulseConnection> pulse = std::make_shared<PulseConnection>(speechIo.thread());
    PulseAudioSourceDirectory audioSources {pulse};
    PulseAudioCaptureBackend captureBackend {pulse};
    GrantedMicrophonePermission microphonePermission;
    SonioxDictationPipeline pipeline {{
        .credentialSources = signedInSpeechAccess(settings.settings, u"vdk_e2e-account-token"_s),
        .configuration = SpeechServiceConfiguration::standard(),
        .network = network,
        .speechIo = speechIo,
        .speechIoScheduler = scheduler,
        .speechIoClock = mixerClock,
        .microphonePermission = microphonePermission,
        .audioSources = audioSources,
        .captureBackend = captureBackend,
    }};
    ActorPtr<MeetingAudioPipe> pipe = speechIo.make<MeetingAudioPipe>();
    VirtualClock cardClock;
    PromptFakes prompts {cardClock};
    std::unique_ptr<MeetingPromptController> prompt = prompts.make();
    CardDesk badgeDesk {cardClock};
    MeetingBadgeController badge {MeetingBadgeController::Dependencies {
        .makeWindow = [](FloatingPanelModel&) { return std::make_unique<FakePanelWindow>(); },
        .context = badgeDesk.context(),
    }};
    QList<QUuid> reviewed;
    std::optional<PulseTesting::SineSource> sine;

    // The sound server's sine source as the microphone.
    bool useSineMicrophone(int hz)
    {
        sine.emplace(u"tamso_test_sine"_s, hz);
        settings.settings.setPreferredInputUID(sine->name());
        return sine->loaded();
    }

    MeetingRecorder recorder {MeetingRecorder::Dependencies {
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
        .openReview = [this](const QUuid& id) { reviewed.append(id); },
        .playSound = [](QStringView) {},
        .reportUsage = [](double) {},
        .notesAvailable = [] { return false; },
        .requestNotes = [](const QUuid&) {},
    }};
};

void TestMeetingOnDesktop::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
}

void TestMeetingOnDesktop::init()
{
    PulseTesting::drainInputPipe();
    m_desk = std::make_unique<Desk>();
    QVERIFY2(m_desk->tokenEndpoint.listen(), qPrintable(m_desk->tokenEndpoint.error()));
    QVERIFY(m_desk->speechService.listen());
    m_desk->tokenEndpoint.setAnswer(
        {200, QJsonDocument(
                  QJsonObject {{u"api_key"_s, u"temp:e2e"_s}, {u"ws_url"_s, m_desk->speechService.url().toString()}})
                  .toJson(QJsonDocument::Compact)});
    m_desk->settings.settings.setTokenEndpoint(m_desk->tokenEndpoint.endpoint());
    m_desk->settings.settings.setMeetingsRecordScreen(false);
}

void TestMeetingOnDesktop::cleanup()
{
    m_desk.reset();
    PulseTesting::drainInputPipe();
}

void TestMeetingOnDesktop::twoVoicesTwoSides_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("screen");

    QTest::newRow("one session") << false << false;
    QTest::newRow("a dropped connection between the voices") << true << false;
    QTest::newRow("with a movie of the screen") << false << true;
}

void TestMeetingOnDesktop::twoVoicesTwoSides()
{
    QFETCH(bool, drop);
    QFETCH(bool, screen);
    Desk& desk = *m_desk;
    desk.settings.settings.setMeetingsRecordScreen(screen);
    auto started = startTask(desk.recorder.start(std::nullopt, u"manual"_s, std::nullopt));
    QVERIFY(QTest::qWaitFor([&] { return started->finished; }, 20000));
    QCOMPARE(desk.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
    QCOMPARE(desk.recorder.isScreenRecording(), screen);

    // The user speaks low into the microphone, then the call answers high.
    // Each voice feeds in real time on a thread of its own, so the loop goes on.
    QVERIFY(speak([] { return PulseTesting::feedInputPipe(bursts(lowHz, 3, 700, 300)); }));
    QVERIFY(!ourStreams().isEmpty());
    if (drop) {
        QVERIFY(QTest::qWaitFor([&] { return !desk.voices.answered.isEmpty(); }, 5000));
        desk.speechService.dropConnection();
        QVERIFY(QTest::qWaitFor([&] { return desk.speechService.connections().size() == 2; }, 10000));
    }
    QVERIFY(speak([] { return PulseTesting::play(PulseTesting::sinkName(), bursts(highHz, 3, 700, 300)); }));
    QTest::qWait(500);

    auto stopped = startTask(desk.recorder.stop());
    QVERIFY(QTest::qWaitFor([&] { return stopped->finished; }, 20000));
    const std::optional<MeetingRecord> record = stopped->value.value_or(std::nullopt);
    QVERIFY(record);

    QCOMPARE(desk.store.meetings().size(), 1);
    // Owner-only: 0600.
    const QFile::Permissions mode = QFile(MeetingStore::defaultFilePath(desk.paths)).permissions();
    QCOMPARE(mode & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(mode
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                    | QFile::ExeOther),
             QFile::Permissions());
    QCOMPARE(desk.reviewed, QList<QUuid> {record->id});
    QVERIFY(!record->segments.isEmpty());
    QCOMPARE(record->segments.first().speaker, u"1"_s);
    QCOMPARE(record->segments.last().speaker, u"2"_s);
    // A turn runs from the start of a span the service heard to the end of one.
    const auto heardAt = [&](const QString& speaker, qint64 ms, bool start) {
        return std::any_of(desk.voices.answered.begin(), desk.voices.answered.end(), [&](const auto& heard) {
            return heard.second.speaker == speaker && (start ? heard.second.startMs : heard.second.endMs) == ms;
        });
    };
    if (!drop) {
        for (const MeetingSegment& segment : record->segments) {
            QVERIFY(heardAt(segment.speaker, segment.startMs, true));
            QVERIFY(heardAt(segment.speaker, segment.endMs, false));
        }
    }
    // The call's turns follow the microphone's in meeting time.
    for (const MeetingSegment& segment : record->segments) {
        if (segment.speaker == "2"_L1)
            QVERIFY(segment.startMs >= record->segments.first().endMs);
    }
    QCOMPARE(record->speakerSources, (std::optional(QMap<QString, SpeakerSource> {{u"1"_s, SpeakerSource::Microphone},
                                                                                  {u"2"_s, SpeakerSource::Call}})));
    // As the review window shows them.
    QCOMPARE(MeetingReviewModel::sideTag(*record, u"1"_s)->text, u"Your microphone"_s);
    QCOMPARE(MeetingReviewModel::sideTag(*record, u"2"_s)->text, u"Call audio"_s);
    QCOMPARE(record->languageCode, std::optional(u"en"_s));
    QCOMPARE(bool(record->recordingPath), screen);
    if (screen) {
        // The movie in the recordings folder, with the meeting's sound in it.
        QVERIFY(record->recordingPath->startsWith(desk.store.recordingsDirectory()));
        const MovieProbe movie = MovieProbe::of(*record->recordingPath);
        QVERIFY(movie.playable);
        QCOMPARE(movie.video.size(), 1);
        QCOMPARE(movie.audio.size(), 1);
        QVERIFY(movie.audioSpan && movie.audioSpan->end - movie.audioSpan->start > 5);
    }

    const RealtimeConnection& connection = *desk.speechService.latest();
    QCOMPARE(desk.speechService.connections().size(), drop ? 2 : 1);
    if (drop) {
        // Each session heard its own voice; the turns still sit at their place in the meeting.
        QVERIFY(std::all_of(desk.voices.answered.begin(), desk.voices.answered.end(),
                            [](const auto& heard) { return (heard.first == 0) == (heard.second.speaker == "1"_L1); }));
    }
    const RealtimeTranscriptionOptions options {
        .languageCode = std::nullopt, .languageLock = false, .speakerDiarization = true};
    QVERIFY2(LoopbackRealtimeServer::violations(connection, u"temp:e2e"_s, options).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, u"temp:e2e"_s, options).join(u'\n')));
    QVERIFY(connection.countOf(RealtimeFrame::Binary) > 0);
    QVERIFY(std::any_of(connection.frames.begin(), connection.frames.end(), [](const RealtimeFrame& frame) {
        return frame.kind == RealtimeFrame::Text && frame.payload.isEmpty();
    }));
    QVERIFY(QTest::qWaitFor([&] { return connection.countOf(RealtimeFrame::Close) == 1; }, 5000));
    QCOMPARE(connection.frames.last().closeCode, quint16(1000));
    QVERIFY(QTest::qWaitFor([] { return ourStreams().isEmpty(); }, 5000));
}

// A minute with a microphone that delivers in blocks of its own (the sound
// server's sine source) and a call playing into the speakers: the audio the
// service hears is as long as the minute it took, and the movie's sound as
// long as its picture.
void TestMeetingOnDesktop::soundKeepsTheMeetingsClock()
{
    Desk& desk = *m_desk;
    QVERIFY(desk.useSineMicrophone(300));
    desk.settings.settings.setMeetingsRecordScreen(true);

    // When audio reached the service, and how much.
    QElapsedTimer wall;
    wall.start();
    std::optional<qint64> firstHeardMs;
    qint64 lastHeardMs = 0;
    qint64 heardBytes = 0;
    desk.speechService.setFrameObserver([&](qsizetype, const RealtimeFrame& frame) {
        if (frame.kind != RealtimeFrame::Binary)
            return;
        if (!firstHeardMs)
            firstHeardMs = wall.elapsed();
        lastHeardMs = wall.elapsed();
        heardBytes += frame.payload.size();
    });
    const PulseTesting::Player call =
        PulseTesting::startPlaying(PulseTesting::sinkName(), PulseTesting::tone(highHz, 8000, 75000));
    QVERIFY(call);

    auto started = startTask(desk.recorder.start(std::nullopt, u"manual"_s, std::nullopt));
    QVERIFY(QTest::qWaitFor([&] { return started->finished; }, 20000));
    QCOMPARE(desk.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
    QVERIFY(desk.recorder.isScreenRecording());
    QTest::qWait(60000);
    auto stopped = startTask(desk.recorder.stop());
    QVERIFY(QTest::qWaitFor([&] { return stopped->finished; }, 20000));
    const std::optional<MeetingRecord> record = stopped->value.value_or(std::nullopt);
    QVERIFY(record && record->recordingPath);
    QVERIFY(firstHeardMs);

    // The recording's length is the mixer's, from its first reading of the
    // clock to its last: the service's first frame comes later than the
    // stream's start when the sources deliver late and the first stretch
    // goes out as silence.
    const double heardSeconds = double(heardBytes) / (2 * PulseTesting::sampleRate);
    const double tookSeconds = desk.mixerClock.spanSeconds();
    qInfo("%.2f s of audio heard for a recording of %.2f s (the service heard it over %.2f s)", heardSeconds,
          tookSeconds, double(lastHeardMs - *firstHeardMs) / 1000);
    QVERIFY2(std::abs(heardSeconds - tookSeconds) <= 0.005 * tookSeconds,
             qPrintable(u"%1 s of audio in %2 s"_s.arg(heardSeconds).arg(tookSeconds)));

    const MovieProbe movie = MovieProbe::of(*record->recordingPath);
    QVERIFY(movie.playable && movie.audioSpan && movie.videoSpan);
    const double sound = movie.audioSpan->end - movie.audioSpan->start;
    const double picture = movie.videoSpan->end - movie.videoSpan->start;
    qInfo("the movie: %.3f s of sound, %.3f s of picture", sound, picture);
    QVERIFY2(std::abs(sound - picture) < 0.1,
             qPrintable(u"%1 s of sound under %2 s of picture"_s.arg(sound).arg(picture)));
}

// The call speaks, the service goes away for 45 s, and the call speaks again
// while the service is back but before the recorder's next attempt: the
// second word is heard from the audio held meanwhile, and stored as far after
// the first as it was said. The microphone hands over its audio in blocks.
// When a word was said is told by its player's end: the sound server ends it
// once its last sample has played, whereas its start waits for a process to
// load and reach the server, which on a loaded machine takes a time of its
// own each time.
void TestMeetingOnDesktop::wordsAfterAnOutageKeepTheirPlace()
{
    Desk& desk = *m_desk;
    // A tone that is neither voice.
    QVERIFY(desk.useSineMicrophone(2000));
    auto started = startTask(desk.recorder.start(std::nullopt, u"manual"_s, std::nullopt));
    QVERIFY(QTest::qWaitFor([&] { return started->finished; }, 20000));
    QCOMPARE(desk.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
    QTest::qWait(3000);

    QElapsedTimer said;
    said.start();
    QVERIFY(speak([] { return PulseTesting::play(PulseTesting::sinkName(), bursts(highHz, 1, 700, 300)); }));
    const qint64 firstSaidMs = said.elapsed();
    const bool firstAnswered = QTest::qWaitFor([&] { return desk.voices.answered.size() == 1; }, 10000);
    QVERIFY2(firstAnswered, qPrintable(desk.voices.told()));
    desk.speechService.refuseWith(503, R"({"error_code":503,"error_message":"Service unavailable."})");
    desk.speechService.dropConnection();
    QTest::qWait(45000);
    desk.speechService.refuseWith(0, {});
    QTest::qWait(5000);
    QVERIFY(speak([] { return PulseTesting::play(PulseTesting::sinkName(), bursts(highHz, 1, 700, 300)); }));
    const qint64 saidApartMs = said.elapsed() - firstSaidMs;
    // The next attempt comes at most 30 s after the one before.
    const bool secondAnswered = QTest::qWaitFor([&] { return desk.voices.answered.size() == 2; }, 40000);
    QVERIFY2(secondAnswered, qPrintable(desk.voices.told()));

    auto stopped = startTask(desk.recorder.stop());
    QVERIFY(QTest::qWaitFor([&] { return stopped->finished; }, 20000));
    const std::optional<MeetingRecord> record = stopped->value.value_or(std::nullopt);
    QVERIFY(record);
    QCOMPARE(record->segments.size(), 2);
    QCOMPARE(record->segments.first().speaker, u"2"_s);
    QCOMPARE(record->segments.last().speaker, u"2"_s);
    const qint64 apartMs = record->segments.last().startMs - record->segments.first().startMs;
    qInfo("said %lld ms apart, stored %lld ms apart", saidApartMs, apartMs);
    QVERIFY2(std::abs(apartMs - saidApartMs) <= 500,
             qPrintable(u"said %1 ms apart, stored %2 ms apart"_s.arg(saidApartMs).arg(apartMs)));
}

void TestMeetingOnDesktop::soundAndPictureKeepTheRecordingsTime_data()
{
    QTest::addColumn<QString>("fault");

    // A microphone that has run long before the recording, as a user's does.
    QTest::newRow("a microphone running long before") << u"none"_s;
    QTest::newRow("the sound server stalls for 3 s") << u"server stalls"_s;
    // As a headset that changes its profile: both its source and its sink go.
    QTest::newRow("the default source and sink change") << u"devices change"_s;
    QTest::newRow("the app stalls for 1.5 s") << u"app stalls"_s;
}

// A short meeting with the screen recorded, a microphone that delivers in
// blocks of its own (the sound server's sine source, the default source long
// before the recording) and a call playing; something goes wrong in its
// middle. The audio sent is as long as the recording, and the movie's sound
// starts and ends with its picture.
void TestMeetingOnDesktop::soundAndPictureKeepTheRecordingsTime()
{
    QFETCH(QString, fault);
    Desk& desk = *m_desk;
    const PulseTesting::SineSource microphone(u"tamso_test_long_sine"_s, lowHz);
    QVERIFY(microphone.loaded());
    PulseTesting::pactl({u"set-default-source"_s, microphone.name()});
    const auto restoreDefaults = qScopeGuard([] {
        PulseTesting::pactl({u"set-default-source"_s, PulseTesting::sourceName()});
        PulseTesting::pactl({u"set-default-sink"_s, PulseTesting::sinkName()});
    });
    desk.settings.settings.setPreferredInputUID(QString());
    desk.settings.settings.setMeetingsRecordScreen(true);
    const PulseTesting::Player call =
        PulseTesting::startPlaying(PulseTesting::sinkName(), PulseTesting::tone(highHz, 8000, 30000));
    QVERIFY(call);
    // The microphone and the call have run for a while when the meeting starts.
    QTest::qWait(5000);

    qint64 heardBytes = 0;
    desk.speechService.setFrameObserver([&](qsizetype, const RealtimeFrame& frame) {
        if (frame.kind == RealtimeFrame::Binary)
            heardBytes += frame.payload.size();
    });
    auto started = startTask(desk.recorder.start(std::nullopt, u"manual"_s, std::nullopt));
    QVERIFY(QTest::qWaitFor([&] { return started->finished; }, 20000));
    QCOMPARE(desk.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
    QVERIFY(desk.recorder.isScreenRecording());
    // At least 5 s in all: the stream may run up to one chunk (20 ms) ahead of
    // the clock when it ends, which the check of its length must allow.
    QTest::qWait(2500);

    std::optional<PulseTesting::SineSource> otherMicrophone;
    if (fault == "server stalls"_L1) {
        const pid_t server = PulseTesting::serverProcess();
        if (server == 0)
            QSKIP("The sound server cannot be told.");
        QCOMPARE(::kill(server, SIGSTOP), 0);
        QTest::qWait(3000);
        QCOMPARE(::kill(server, SIGCONT), 0);
    } else if (fault == "devices change"_L1) {
        otherMicrophone.emplace(u"tamso_test_headset_microphone"_s, lowHz);
        QVERIFY(otherMicrophone->loaded());
        const QByteArray headset = PulseTesting::pactl(
            {u"load-module"_s, u"module-null-sink"_s, u"sink_name=tamso_test_headset"_s, u"rate=16000"_s});
        QVERIFY(!headset.trimmed().isEmpty());
        const auto unload = qScopeGuard([&] {
            PulseTesting::pactl({u"unload-module"_s, QString::fromLatin1(headset.trimmed())});
        });
        PulseTesting::pactl({u"set-default-source"_s, otherMicrophone->name()});
        PulseTesting::pactl({u"set-default-sink"_s, u"tamso_test_headset"_s});
        QTest::qWait(1500);
    } else if (fault == "app stalls"_L1) {
        // Someone else wakes the app again.
        QVERIFY(QProcess::startDetached(
            u"sh"_s, {u"-c"_s, u"sleep 1.5; kill -CONT %1"_s.arg(QCoreApplication::applicationPid())}));
        ::raise(SIGSTOP);
    }
    QTest::qWait(2500);

    auto stopped = startTask(desk.recorder.stop());
    QVERIFY(QTest::qWaitFor([&] { return stopped->finished; }, 20000));
    const std::optional<MeetingRecord> record = stopped->value.value_or(std::nullopt);
    QVERIFY(record && record->recordingPath);

    const double heard = double(heardBytes) / (2 * PulseTesting::sampleRate);
    const double took = desk.mixerClock.spanSeconds();
    qInfo("%.3f s of audio sent for a recording of %.3f s", heard, took);
    QVERIFY2(std::abs(heard - took) <= 0.005 * took,
             qPrintable(u"%1 s of audio for a recording of %2 s"_s.arg(heard).arg(took)));

    const MovieProbe movie = MovieProbe::of(*record->recordingPath);
    QVERIFY(movie.playable && movie.audioSpan && movie.videoSpan);
    qInfo("the movie: sound %.3f to %.3f s, picture %.3f to %.3f s", movie.audioSpan->start, movie.audioSpan->end,
          movie.videoSpan->start, movie.videoSpan->end);
    QVERIFY2(
        std::abs(movie.audioSpan->start - movie.videoSpan->start) <= 0.1,
        qPrintable(u"sound starts at %1 s, picture at %2 s"_s.arg(movie.audioSpan->start).arg(movie.videoSpan->start)));
    QVERIFY2(std::abs(movie.audioSpan->end - movie.videoSpan->end) <= 0.1,
             qPrintable(u"sound ends at %1 s, picture at %2 s"_s.arg(movie.audioSpan->end).arg(movie.videoSpan->end)));
}

TAMSO_TEST_MAIN(TestMeetingOnDesktop)
#include "TestMeetingOnDesktop.moc"
