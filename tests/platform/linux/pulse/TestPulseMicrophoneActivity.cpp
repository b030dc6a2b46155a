// Whether another application records from the default microphone, against
// the test sound server, with real recorders: parec, a level meter and a
// paused stream of this process, the loopback module.
#include "PulseTesting.h"
#include "TestMain.h"
#include "audio/SpeechIoThread.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseMicrophoneActivity.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <future>

using namespace Qt::StringLiterals;

namespace {

enum class Recorder {
    None,
    Parec,
    ParecOnAnotherSource,
    OwnStream,
    PeakMeter,
    CorkedStream,
    LoopbackModule,
    ParecOnMonitorAsDefault,
};

// The streams recording now, of any source.
int sourceOutputCount()
{
    const QByteArray listing = PulseTesting::pactl({u"list"_s, u"short"_s, u"source-outputs"_s});
    return int(listing.trimmed().isEmpty() ? 0 : listing.trimmed().split('\n').size());
}

} // namespace

Q_DECLARE_METATYPE(Recorder)

namespace {

// The answer to a question asked without waiting, once it came; none when it
// never did. The event loop runs meanwhile, as the app's does.
std::optional<bool> answerOf(QFuture<bool> answer)
{
    QTest::qWaitFor([&] { return answer.isFinished(); }, 10000);
    return answer.isFinished() ? std::optional(answer.result()) : std::nullopt;
}

} // namespace

class TestPulseMicrophoneActivity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void onlyAnotherApplicationsRecordingCounts_data();
    void onlyAnotherApplicationsRecordingCounts();
    void deadServerAnswersNotInUse();
    void aStoppedServerIsAskedWithoutWaiting();

private:
    // A record stream of this process on the default source.
    bool openOwnStream(pa_stream_flags_t flags, pa_sample_spec spec = {PA_SAMPLE_S16LE, 16000, 1});
    void closeOwnStream();
    bool startParec(const QString& device);

    SpeechIoThread m_speechIo;
    std::shared_ptr<PulseConnection> m_connection;
    pa_stream* m_stream = nullptr;
    QProcess m_parec;
    QByteArray m_loopbackModule;
};

void TestPulseMicrophoneActivity::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty()) {
        QFAIL(qPrintable(missing));
    }
}

void TestPulseMicrophoneActivity::init()
{
    m_connection = std::make_shared<PulseConnection>(m_speechIo.thread());
}

void TestPulseMicrophoneActivity::cleanup()
{
    closeOwnStream();
    if (m_parec.state() != QProcess::NotRunning) {
        m_parec.kill();
        m_parec.waitForFinished();
    }
    if (!m_loopbackModule.isEmpty()) {
        PulseTesting::pactl({u"unload-module"_s, QString::fromLatin1(m_loopbackModule)});
        m_loopbackModule.clear();
    }
    PulseTesting::pactl({u"set-default-source"_s, PulseTesting::sourceName()});
    QTRY_COMPARE_WITH_TIMEOUT(sourceOutputCount(), 0, 5000);
    m_connection.reset();
    PulseTesting::drainInputPipe();
}

bool TestPulseMicrophoneActivity::openOwnStream(pa_stream_flags_t flags, pa_sample_spec spec)
{
    // Outlives a wait that gave up.
    const auto opened = std::make_shared<std::promise<bool>>();
    std::future<bool> done = opened->get_future();
    m_connection->post([this, opened, flags, spec] {
        m_connection->whenConnected([this, opened, flags, spec](pa_context* context, int) {
            if (!context) {
                opened->set_value(false);
                return;
            }
            m_stream = pa_stream_new(context, "test stream", &spec, nullptr);
            opened->set_value(m_stream && pa_stream_connect_record(m_stream, nullptr, nullptr, flags) == 0);
        });
    });
    return done.wait_for(std::chrono::seconds(5)) == std::future_status::ready && done.get();
}

void TestPulseMicrophoneActivity::closeOwnStream()
{
    if (!m_connection) {
        return;
    }
    m_connection->run([&] {
        if (m_stream) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
    });
}

bool TestPulseMicrophoneActivity::startParec(const QString& device)
{
    m_parec.setStandardOutputFile(QProcess::nullDevice());
    m_parec.start(u"parec"_s, {u"--device="_s + device, u"--format=s16le"_s, u"--rate=16000"_s, u"--channels=1"_s});
    return m_parec.waitForStarted(5000);
}

void TestPulseMicrophoneActivity::onlyAnotherApplicationsRecordingCounts_data()
{
    QTest::addColumn<Recorder>("recorder");
    // Whether streams of this process are ours, as they are in the app.
    QTest::addColumn<bool>("oursCount");
    QTest::addColumn<bool>("inUse");

    QTest::newRow("nothing records") << Recorder::None << false << false;
    QTest::newRow("parec on the default source") << Recorder::Parec << false << true;
    QTest::newRow("parec on the speakers' monitor") << Recorder::ParecOnAnotherSource << false << false;
    // The same stream as the level meter's and the paused one, that counts
    // when it is not ours.
    QTest::newRow("another process's stream") << Recorder::OwnStream << false << true;
    QTest::newRow("our own stream") << Recorder::OwnStream << true << false;
    QTest::newRow("a level meter") << Recorder::PeakMeter << false << false;
    QTest::newRow("a paused stream") << Recorder::CorkedStream << false << false;
    QTest::newRow("the loopback module") << Recorder::LoopbackModule << false << false;
    QTest::newRow("parec on a monitor made the default") << Recorder::ParecOnMonitorAsDefault << false << false;
}

void TestPulseMicrophoneActivity::onlyAnotherApplicationsRecordingCounts()
{
    QFETCH(Recorder, recorder);
    QFETCH(bool, oursCount);
    QFETCH(bool, inUse);
    // No stream of this test belongs to process 0.
    PulseMicrophoneActivity activity(m_connection, oursCount ? -1 : 0);
    QVERIFY(!activity.defaultInputInUse());

    const QString monitor = PulseTesting::sinkName() + u".monitor"_s;
    switch (recorder) {
    case Recorder::None:
        break;
    case Recorder::Parec:
        QVERIFY(startParec(u"@DEFAULT_SOURCE@"_s));
        break;
    case Recorder::ParecOnAnotherSource:
        QVERIFY(startParec(monitor));
        break;
    case Recorder::OwnStream:
        QVERIFY(openOwnStream(PA_STREAM_NOFLAGS));
        break;
    case Recorder::PeakMeter:
        // As the sound settings and pavucontrol meter a source: 25 peaks a
        // second, which PulseAudio reports as its "peaks" resampler. PipeWire
        // marks any meter; the one of Debian 12 here crashes on a 25-Hz meter
        // of the pipe source, so it meters at the source's rate.
        QVERIFY(openOwnStream(PA_STREAM_PEAK_DETECT, PulseTesting::resamplesInput()
                                                         ? pa_sample_spec {PA_SAMPLE_S16LE, 16000, 1}
                                                         : pa_sample_spec {PA_SAMPLE_FLOAT32LE, 25, 1}));
        break;
    case Recorder::CorkedStream:
        QVERIFY(openOwnStream(PA_STREAM_START_CORKED));
        break;
    case Recorder::LoopbackModule:
        m_loopbackModule =
            PulseTesting::pactl({u"load-module"_s, u"module-loopback"_s, u"source="_s + PulseTesting::sourceName(),
                                 u"sink="_s + PulseTesting::sinkName()})
                .trimmed();
        QVERIFY(!m_loopbackModule.isEmpty());
        break;
    case Recorder::ParecOnMonitorAsDefault:
        QVERIFY(!PulseTesting::pactl({u"set-default-source"_s, monitor}).isNull());
        QVERIFY(startParec(u"@DEFAULT_SOURCE@"_s));
        break;
    }

    if (inUse) {
        QTRY_VERIFY_WITH_TIMEOUT(activity.defaultInputInUse(), 5000);
        QCOMPARE(answerOf(activity.askDefaultInputInUse()), std::optional(true));
        return;
    }
    if (recorder != Recorder::None) {
        QTRY_VERIFY_WITH_TIMEOUT(sourceOutputCount() > 0, 5000);
    }
    // Settled: the stream has been recording a while.
    QTest::qWait(300);
    QVERIFY(!activity.defaultInputInUse());
    QCOMPARE(answerOf(activity.askDefaultInputInUse()), std::optional(false));
}

void TestPulseMicrophoneActivity::deadServerAnswersNotInUse()
{
    QVERIFY(startParec(u"@DEFAULT_SOURCE@"_s));
    QTRY_VERIFY_WITH_TIMEOUT(PulseMicrophoneActivity(m_connection, 0).defaultInputInUse(), 5000);

    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tamso/native");
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", server); });
    const auto elsewhere = std::make_shared<PulseConnection>(m_speechIo.thread(), std::chrono::milliseconds(500));
    QVERIFY(!PulseMicrophoneActivity(elsewhere, 0).defaultInputInUse());
}

void TestPulseMicrophoneActivity::aStoppedServerIsAskedWithoutWaiting()
{
    QVERIFY(startParec(u"@DEFAULT_SOURCE@"_s));
    const auto connection = std::make_shared<PulseConnection>(m_speechIo.thread(), std::chrono::milliseconds(500));
    PulseMicrophoneActivity activity(connection, 0);
    QTRY_VERIFY_WITH_TIMEOUT(activity.defaultInputInUse(), 5000);

    const pid_t server = PulseTesting::serverProcess();
    QVERIFY(server > 0);
    QCOMPARE(::kill(server, SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(server, SIGCONT); });
    // The question returns before the server could answer; its silence reads as idle.
    const QFuture<bool> answer = activity.askDefaultInputInUse();
    QVERIFY(!answer.isFinished());
    QCOMPARE(answerOf(answer), std::optional(false));
    ::kill(server, SIGCONT);
    // Back, it answers again.
    QTRY_COMPARE_WITH_TIMEOUT(answerOf(activity.askDefaultInputInUse()), std::optional(true), 5000);
}

TAMSO_TEST_GUILESS_MAIN(TestPulseMicrophoneActivity)

#include "TestPulseMicrophoneActivity.moc"
