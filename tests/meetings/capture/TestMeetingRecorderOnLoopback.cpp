// The meeting recorder's speech sessions against the loopback token endpoint
// and speech service: the real credential provider, realtime client and audio
// pipe on the "speech-io" thread, over real sockets. The mixer is scripted so
// that every chunk carries its place in the meeting, and the recorder's clock
// is virtual, so a long outage passes at once.
#include "FakeDictationPipeline.h"
#include "FakePanelWindow.h"
#include "InMemorySettings.h"
#include "LoopbackHttpsServer.h"
#include "LoopbackRealtimeServer.h"
#include "LoopbackTls.h"
#include "PromptFakes.h"
#include "SignedInSpeechAccess.h"
#include "StartedTask.h"
#include "TestMain.h"
#include "audio/SpeechIoThread.h"
#include "dictation/SonioxDictationPipeline.h"
#include "meetings/MeetingStore.h"
#include "meetings/capture/MeetingAudioPipe.h"
#include "meetings/capture/MeetingBadgeController.h"
#include "meetings/capture/MeetingCaptureTexts.h"
#include "meetings/capture/MeetingRecorder.h"
#include "meetings/capture/ScreenRecorder.h"
#include "platform/AppPaths.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int chunksPerSecond = 50;

// A chunk that carries its place in the meeting and who speaks in it (0: nobody).
QByteArray numberedChunk(qint64 index, char speaker)
{
    QByteArray pcm(640, '\0');
    std::memcpy(pcm.data(), &index, sizeof index);
    pcm[sizeof index] = speaker;
    return pcm;
}

// A speech service that reads each chunk's place in the meeting, and answers
// every span of one speaker, once it ends, with one final word placed in the
// session's own audio as the service counts it, from its first chunk.
class NumberedSpeech
{
public:
    struct Word
    {
        qsizetype connection;
        QString speaker;
        // Where its first chunk was in the meeting.
        qint64 meetingChunk;
    };

    explicit NumberedSpeech(LoopbackRealtimeServer& server)
        : m_server(server)
    {
        server.setFrameObserver([this](qsizetype connection, const RealtimeFrame& frame) {
            if (frame.kind == RealtimeFrame::Binary)
                hear(connection, frame.payload);
        });
    }

    // The meeting places of the chunks each connection received, in order.
    QMap<qsizetype, QList<qint64>> chunks;
    QList<Word> answered;

private:
    void hear(qsizetype connection, const QByteArray& chunk)
    {
        if (connection != m_connection) {
            m_connection = connection;
            m_span.reset();
        }
        QList<qint64>& heard = chunks[connection];
        const qint64 position = heard.size();
        qint64 index = -1;
        std::memcpy(&index, chunk.constData(), sizeof index);
        heard.append(index);
        const char speaker = chunk.size() > qsizetype(sizeof index) ? chunk.at(sizeof index) : 0;
        if (m_span && m_span->speaker != speaker) {
            answer(*m_span, position);
            m_span.reset();
        }
        if (speaker != 0 && !m_span)
            m_span = Span {speaker, position, index};
    }

    struct Span
    {
        char speaker;
        qint64 start;
        qint64 meetingChunk;
    };

    void answer(const Span& span, qint64 end)
    {
        const QString speaker = QString::number(int(span.speaker));
        answered.append({m_connection, speaker, span.meetingChunk});
        const QJsonObject token {{u"text"_s, u" word"_s},          {u"is_final"_s, true},   {u"speaker"_s, speaker},
                                 {u"start_ms"_s, span.start * 20}, {u"end_ms"_s, end * 20}, {u"language"_s, u"en"_s}};
        m_server.sendText(QString::fromUtf8(
            QJsonDocument(QJsonObject {{u"tokens"_s, QJsonArray {token}}}).toJson(QJsonDocument::Compact)));
    }

    LoopbackRealtimeServer& m_server;
    qsizetype m_connection = -1;
    std::optional<Span> m_span;
};

// Credentials and speech sessions from the application's pipeline, against the
// loopback services; mixer and captures scripted. Whoever sets `afterLoss`
// hears of a lost session on its client's thread, right after the recorder.
class LoopbackSpeechPipeline final : public DictationPipeline
{
public:
    LoopbackSpeechPipeline(DictationPipeline& speech, FakeDictationPipeline& scripted)
        : m_speech(speech)
        , m_scripted(scripted)
    {
    }

    std::function<void()> afterLoss;

    QCoro::Task<SonioxTemporaryCredential> mintCredential(std::optional<QString> purpose) override
    {
        return m_speech.mintCredential(std::move(purpose));
    }
    std::shared_ptr<DictationSpeechClient> makeSpeechClient(SonioxTemporaryCredential credential,
                                                            RealtimeTranscriptionOptions options,
                                                            SonioxRealtimeClient::Callbacks callbacks) override
    {
        callbacks.onError = [this, onError = std::move(callbacks.onError)](const QString& message) {
            onError(message);
            if (afterLoss)
                afterLoss();
        };
        return m_speech.makeSpeechClient(std::move(credential), std::move(options), std::move(callbacks));
    }
    std::shared_ptr<DictationAudioMixer> makeMixer(MixerOutput output, MixerActivity activity) override
    {
        return m_scripted.makeMixer(std::move(output), std::move(activity));
    }
    std::shared_ptr<SystemAudioCapture> makeSystemAudioCapture(SystemAudioCapture::AudioHandler onAudio) override
    {
        return m_scripted.makeSystemAudioCapture(std::move(onAudio));
    }
    std::shared_ptr<AudioCapture> makeMicrophoneCapture(AudioCapture::AudioHandler onAudio,
                                                        AudioCapture::LevelHandler onLevel) override
    {
        return m_scripted.makeMicrophoneCapture(std::move(onAudio), std::move(onLevel));
    }

private:
    DictationPipeline& m_speech;
    FakeDictationPipeline& m_scripted;
};

} // namespace

class TestMeetingRecorderOnLoopback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void transcriptionComesBackWhenTheServiceDoes();
    void aLossMidSpeechSendsTheRestToTheNextSession();

private:
    struct Desk;
    std::unique_ptr<Desk> m_desk;
};

struct TestMeetingRecorderOnLoopback::Desk
{
    QTemporaryDir root;
    AppPaths paths = AppPaths::underRoot(root.path());
    VirtualClock clock {QDateTime(QDate(2026, 3, 5), QTime(14, 7, 30))};
    InMemorySettings settings;
    MeetingStore store {paths, clock, clock};

    LoopbackTokenEndpoint tokenEndpoint;
    LoopbackRealtimeServer speechService;
    NumberedSpeech speech {speechService};
    TrustingNetworkAccessManager network {QList {LoopbackTls::shared()->authority}};
    SpeechIoThread speechIo;
    // The client's own deadlines run on real time.
    QtScheduler speechIoScheduler;
    SystemClock speechIoClock;
    FakeDictationPipeline scripted;
    SonioxDictationPipeline application {{
        .credentialSources = signedInSpeechAccess(settings.settings, u"vdk_loopback-account-token"_s),
        .configuration = SpeechServiceConfiguration::standard(),
        .network = network,
        .speechIo = speechIo,
        .speechIoScheduler = speechIoScheduler,
        .speechIoClock = speechIoClock,
        .microphonePermission = scripted.permission,
        .audioSources = scripted.sources,
        .captureBackend = scripted.backend,
    }};
    LoopbackSpeechPipeline pipeline {application, scripted};
    ActorPtr<MeetingAudioPipe> pipe = speechIo.make<MeetingAudioPipe>();
    PromptFakes prompts {clock};
    std::unique_ptr<MeetingPromptController> prompt = prompts.make();
    CardDesk badgeDesk {clock};
    MeetingBadgeController badge {MeetingBadgeController::Dependencies {
        .makeWindow = [](FloatingPanelModel&) { return std::make_unique<FakePanelWindow>(); },
        .context = badgeDesk.context(),
    }};
    MeetingRecorder recorder {MeetingRecorder::Dependencies {
        .settings = settings.settings,
        .pipeline = pipeline,
        .pipe = *pipe,
        .store = store,
        .prompt = *prompt,
        .badge = badge,
        .clock = clock,
        .scheduler = clock,
        .makeScreenRecorder = [](const QString&) { return std::unique_ptr<ScreenRecorder>(); },
        .openReview = [](const QUuid&) {},
        .playSound = [](QStringView) {},
        .reportUsage = [](double) {},
        .notesAvailable = [] { return false; },
        .requestNotes = [](const QUuid&) {},
    }};

    // Chunks mixed so far.
    qint64 mixed = 0;

    // Mixes chunks [from, to) on the pipe's thread, as the mixer does.
    void mix(qint64 from, qint64 to, char speaker)
    {
        const std::shared_ptr<FakeAudioMixer> mixer = scripted.mixers.back();
        QMetaObject::invokeMethod(
            pipe.get(),
            [mixer, from, to, speaker] {
                for (qint64 index = from; index < to; ++index)
                    mixer->mix(index,
                               speaker == 0 ? std::nullopt : std::optional(RealtimeAudioMixer::Source::microphone),
                               numberedChunk(index, speaker));
            },
            Qt::QueuedConnection);
    }

    // One second of the meeting: its audio, then the clock.
    void speakFor(int seconds, char speaker)
    {
        for (int second = 0; second < seconds; ++second) {
            mix(mixed, mixed + chunksPerSecond, speaker);
            mixed += chunksPerSecond;
            clock.advance(1s);
        }
    }

    std::shared_ptr<StartedTask<void>> start()
    {
        return startTask(recorder.start(std::nullopt, u"manual"_s, std::nullopt));
    }

    std::optional<MeetingRecord> stop()
    {
        auto stopped = startTask(recorder.stop());
        QTest::qWaitFor([&] { return stopped->finished; }, 20000);
        return stopped->value.value_or(std::nullopt);
    }
};

void TestMeetingRecorderOnLoopback::initTestCase()
{
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
}

void TestMeetingRecorderOnLoopback::init()
{
    m_desk = std::make_unique<Desk>();
    Desk& desk = *m_desk;
    QVERIFY2(desk.tokenEndpoint.listen(), qPrintable(desk.tokenEndpoint.error()));
    QVERIFY(desk.speechService.listen());
    desk.tokenEndpoint.setAnswer({200, QJsonDocument(QJsonObject {{u"api_key"_s, u"temp:loopback"_s},
                                                                  {u"ws_url"_s, desk.speechService.url().toString()}})
                                           .toJson(QJsonDocument::Compact)});
    // The end of the audio is answered at once: a stop need not wait for the drain's deadline.
    desk.speechService.answer(LoopbackRealtimeServer::Moment::EndOfAudio, {uR"({"finished":true})"_s});
    desk.settings.settings.setTokenEndpoint(desk.tokenEndpoint.endpoint());
    desk.settings.settings.setMeetingsRecordScreen(false);
    desk.settings.settings.setPreferredLanguageCode(QString());
}

void TestMeetingRecorderOnLoopback::cleanup()
{
    m_desk.reset();
}

void TestMeetingRecorderOnLoopback::transcriptionComesBackWhenTheServiceDoes()
{
    Desk& desk = *m_desk;
    QStringList lines;
    connect(&desk.recorder, &MeetingRecorder::liveLineChanged, this, [&] { lines.append(desk.recorder.liveLine()); });
    const auto started = desk.start();
    QVERIFY(QTest::qWaitFor([&] { return started->finished; }, 20000));
    QCOMPARE(desk.recorder.phase().kind(), MeetingRecorder::Phase::Recording);

    // Silence, speaker 1 in the fourth second, silence: heard and placed.
    desk.speakFor(3, 0);
    desk.speakFor(1, 1);
    desk.speakFor(6, 0);
    QVERIFY(QTest::qWaitFor([&] { return desk.recorder.lastSpeechAt().has_value(); }, 10000));

    // The service goes away, and refuses every connection for 90 s.
    desk.speechService.refuseWith(503, R"({"error_code":503,"error_message":"Service unavailable."})");
    desk.speechService.dropConnection();
    QVERIFY(QTest::qWaitFor([&] { return desk.recorder.liveLine() == MeetingCaptureTexts::reconnecting.toString(); },
                            10000));
    const QDateTime lostAt = desk.clock.now();

    // Every attempt mints a credential and opens a connection: six quick
    // ones, then one every 30 s. Each second waits until the attempts due by
    // then have had their answer.
    const QList<int> attemptsAt {1, 3, 7, 15, 23, 31, 61, 91};
    const auto reopened = [&] {
        return int(std::count(lines.begin(), lines.end(), QString())) - 1;
    };
    const auto refused = [&] {
        return int(std::count_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(MeetingCaptureTexts::transcriptionPaused);
        }));
    };
    for (int second = 1; second <= 110; ++second) {
        if (second == 91)
            desk.speechService.refuseWith(0, {});
        // Speaker 2 in the 100th second after the loss.
        desk.speakFor(1, second == 100 ? 2 : 0);
        const int due = int(std::count_if(attemptsAt.begin(), attemptsAt.end(), [&](int at) { return at <= second; }));
        QVERIFY2(QTest::qWaitFor(
                     [&] { return desk.tokenEndpoint.requests().size() == 1 + due && refused() + reopened() == due; },
                     10000),
                 qPrintable(u"second %1: %2 credentials, %3 refused, %4 reopened"_s.arg(second)
                                .arg(desk.tokenEndpoint.requests().size())
                                .arg(refused())
                                .arg(reopened())));
        if (second == 45) {
            // Between the slow attempts the reason stays on the badge.
            QVERIFY2(desk.recorder.liveLine().startsWith(MeetingCaptureTexts::transcriptionPaused),
                     qPrintable(desk.recorder.liveLine()));
        }
    }
    QCOMPARE(refused(), 7);
    QCOMPARE(reopened(), 1);
    QCOMPARE(desk.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
    QVERIFY(QTest::qWaitFor([&] { return desk.speech.answered.size() == 2; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return *desk.recorder.lastSpeechAt() > lostAt; }, 10000));

    const std::optional<MeetingRecord> record = desk.stop();
    QVERIFY(record);
    QCOMPARE(desk.store.meetings().size(), 1);
    // Both words, each where it was said in the meeting, though the second
    // session's audio began 10 s before it opened.
    QCOMPARE(record->segments.size(), 2);
    const qint64 secondWordChunk = (10 + 99) * chunksPerSecond;
    QCOMPARE(desk.speech.answered.last().meetingChunk, secondWordChunk);
    // The held audio of the last 10 s went first.
    QCOMPARE(desk.speech.chunks.last().first(), (10 + 91) * chunksPerSecond - MeetingAudioPipe::holdLimit);
    QCOMPARE(record->segments.first().speaker, u"1"_s);
    QCOMPARE(record->segments.first().startMs, 3 * chunksPerSecond * 20);
    QCOMPARE(record->segments.first().endMs, 4 * chunksPerSecond * 20);
    QCOMPARE(record->segments.last().speaker, u"2"_s);
    QCOMPARE(record->segments.last().startMs, secondWordChunk * 20);
    QCOMPARE(record->segments.last().endMs, (secondWordChunk + chunksPerSecond) * 20);
    QVERIFY2(record->transcript.count(u"word"_s) == 2, qPrintable(record->transcript));
}

void TestMeetingRecorderOnLoopback::aLossMidSpeechSendsTheRestToTheNextSession()
{
    Desk& desk = *m_desk;
    // The speech goes on, on the client's thread, before the GUI thread hears of the loss.
    const auto armed = std::make_shared<std::atomic<bool>>(false);
    desk.pipeline.afterLoss = [armed, &desk] {
        if (!armed->exchange(false))
            return;
        const std::shared_ptr<FakeAudioMixer> mixer = desk.scripted.mixers.back();
        for (qint64 index = 150; index < 250; ++index)
            mixer->mix(index, RealtimeAudioMixer::Source::microphone, numberedChunk(index, 1));
    };
    const auto started = desk.start();
    QVERIFY(QTest::qWaitFor([&] { return started->finished; }, 20000));
    QCOMPARE(desk.recorder.phase().kind(), MeetingRecorder::Phase::Recording);

    desk.mix(0, 150, 1);
    QVERIFY(QTest::qWaitFor([&] { return desk.speech.chunks.value(0).size() == 150; }, 10000));
    // The service ends the session with an error, mid-word.
    *armed = true;
    desk.speechService.sendText(uR"({"error_code":503,"error_message":"Service restarting."})"_s);
    QVERIFY(QTest::qWaitFor([&] { return desk.recorder.liveLine() == MeetingCaptureTexts::reconnecting.toString(); },
                            10000));
    QVERIFY(!*armed);
    desk.clock.advance(1s);
    QVERIFY(QTest::qWaitFor([&] { return desk.speech.chunks.value(1).size() == 100; }, 10000));
    desk.mix(250, 300, 1);
    QVERIFY(QTest::qWaitFor([&] { return desk.speech.chunks.value(1).size() == 150; }, 10000));

    // Counted at the service: the lost session heard up to the loss, the next
    // one everything from there on, none twice.
    QList<qint64> first(150);
    std::iota(first.begin(), first.end(), 0);
    QList<qint64> rest(150);
    std::iota(rest.begin(), rest.end(), 150);
    QCOMPARE(desk.speech.chunks.value(0), first);
    QCOMPARE(desk.speech.chunks.value(1), rest);
    desk.stop();
}

TAMSO_TEST_MAIN(TestMeetingRecorderOnLoopback)
#include "TestMeetingRecorderOnLoopback.moc"
