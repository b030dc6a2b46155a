// System audio against the test PulseAudio server: what the default output
// plays arrives, and the capture follows the default output when the user
// picks another one or the default one goes away.
#include "CoroutineTesting.h"
#include "PulseTesting.h"
#include "TestMain.h"
#include "audio/SpeechIoThread.h"
#include "audio/SystemAudioCapture.h"
#include "audio/SystemAudioCaptureError.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QTest>

using namespace Qt::StringLiterals;
using CoroutineTesting::outcomeOf;
using PulseTesting::CaptureLog;

namespace {

constexpr int systemAmplitude = 8000;

} // namespace

class TestPulseSystemAudioCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void playedToneArrives();
    void ownSoundsAreNotLeftOut();
    void wrongServerIsUnavailable();
    void followsTheDefaultOutput();

private:
    std::unique_ptr<SystemAudioCapture> capture(CaptureLog& log);

    SpeechIoThread m_speechIo;
    std::shared_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseAudioCaptureBackend> m_backend;
    QByteArray m_extraSinkModule;
};

void TestPulseSystemAudioCapture::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty()) {
        QFAIL(qPrintable(missing));
    }
}

void TestPulseSystemAudioCapture::init()
{
    PulseTesting::drainInputPipe();
    m_connection = std::make_shared<PulseConnection>(m_speechIo.thread());
    m_backend = std::make_unique<PulseAudioCaptureBackend>(m_connection);
}

void TestPulseSystemAudioCapture::cleanup()
{
    // What a test wrote while nothing recorded must not reach the next test.
    PulseTesting::drainInputPipe();
    if (!m_extraSinkModule.isEmpty()) {
        PulseTesting::pactl({u"unload-module"_s, QString::fromUtf8(m_extraSinkModule)});
        m_extraSinkModule.clear();
    }
    PulseTesting::pactl({u"set-default-sink"_s, PulseTesting::sinkName()});
    m_backend.reset();
    m_connection.reset();
}

std::unique_ptr<SystemAudioCapture> TestPulseSystemAudioCapture::capture(CaptureLog& log)
{
    return std::make_unique<SystemAudioCapture>(*m_backend, [&log](QByteArray pcm) { log.audio(pcm); });
}

void TestPulseSystemAudioCapture::playedToneArrives()
{
    CaptureLog log;
    auto system = capture(log);
    const auto started = outcomeOf(system->start());
    QVERIFY2(!started.threw(), qPrintable(started.description));

    QVERIFY(PulseTesting::play(PulseTesting::sinkName(), PulseTesting::tone(440, systemAmplitude, 500)));
    // Mixed into the sink's format and back: the tone comes through, though
    // not at its level everywhere (PipeWire's downmix adds 3 dB).
    const double toneRms = systemAmplitude / std::sqrt(2.0) / 32768.0;
    const auto loudest = [&] {
        double most = 0;
        for (const auto& entry : log.entries()) {
            most = std::max(most, PulseTesting::rms(entry.pcm));
        }
        return most;
    };
    QTRY_VERIFY_WITH_TIMEOUT(loudest() > toneRms * 0.9, 10000);
    // Whole samples, at least a fragment (683 samples) at a time: the pace
    // the recording panel's level decay expects.
    for (const auto& entry : log.entries()) {
        QVERIFY2(entry.pcm.size() >= 1366 && entry.pcm.size() % 2 == 0, qPrintable(QString::number(entry.pcm.size())));
    }
    system->stop();
    system->stop();
}

void TestPulseSystemAudioCapture::ownSoundsAreNotLeftOut()
{
    QVERIFY(!m_backend->excludesOwnAudio());
}

void TestPulseSystemAudioCapture::wrongServerIsUnavailable()
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tamso/native");
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", server); });
    init();

    CaptureLog log;
    auto system = capture(log);
    const auto result = outcomeOf(system->start());
    QCOMPARE(
        result.description,
        u"System audio could not start. Check that the sound server (PulseAudio or PipeWire) is running, then try again."_s);
    QCOMPARE(result.as<SystemAudioCaptureError>()->kind(), SystemAudioCaptureError::Unavailable);
    system->stop();
}

void TestPulseSystemAudioCapture::followsTheDefaultOutput()
{
    const QString second = u"tamso_second_output"_s;
    m_extraSinkModule = PulseTesting::pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + second,
                                             u"sink_properties=device.description=Tamso-Second-Output"_s})
                            .trimmed();
    QVERIFY(!m_extraSinkModule.isEmpty());

    // Each output plays its own loudness the whole time, so every buffer
    // tells where it was recorded.
    const int firstAmplitude = 2500;
    const int secondAmplitude = 12000;
    const auto firstPlayer =
        PulseTesting::startPlaying(PulseTesting::sinkName(), PulseTesting::tone(440, firstAmplitude, 20000));
    auto secondPlayer = PulseTesting::startPlaying(second, PulseTesting::tone(440, secondAmplitude, 20000));
    QVERIFY(firstPlayer && secondPlayer);
    enum Origin { Silence, FirstOutput, SecondOutput, Louder };
    const auto originOf = [&](const QByteArray& pcm) {
        // Allowing for the 3 dB of PipeWire's downmix.
        const double level = PulseTesting::rms(pcm) * 32768 * std::sqrt(2.0);
        if (level < firstAmplitude / 2)
            return Silence;
        if (level < firstAmplitude * 2)
            return FirstOutput;
        if (level < secondAmplitude * 2)
            return SecondOutput;
        return Louder;
    };
    CaptureLog log;
    const auto lastOrigin = [&] {
        const auto entries = log.entries();
        return entries.isEmpty() ? Silence : originOf(entries.constLast().pcm);
    };

    auto system = capture(log);
    QVERIFY(!outcomeOf(system->start()).threw());
    QTRY_COMPARE_WITH_TIMEOUT(lastOrigin(), FirstOutput, 10000);

    // The user picks another output.
    QVERIFY(!PulseTesting::pactl({u"set-default-sink"_s, second}).isNull());
    QTRY_COMPARE_WITH_TIMEOUT(lastOrigin(), SecondOutput, 5000);

    // The default output goes away: the server falls back on the one that is
    // left, and so does the capture. Never on the microphone, which says
    // something louder meanwhile. (The server would move the player along.)
    secondPlayer.reset();
    QVERIFY(!PulseTesting::pactl({u"unload-module"_s, QString::fromUtf8(m_extraSinkModule)}).isNull());
    m_extraSinkModule.clear();
    QTRY_COMPARE_WITH_TIMEOUT(lastOrigin(), FirstOutput, 5000);
    QVERIFY(PulseTesting::feedInputPipe(PulseTesting::tone(440, 30000, 300)));
    QTest::qWait(300);
    const auto entries = log.entries();
    QVERIFY(std::none_of(entries.cbegin(), entries.cend(),
                         [&](const auto& entry) { return originOf(entry.pcm) == Louder; }));

    system->stop();
    const qsizetype delivered = log.size();
    system->stop();
    QTest::qWait(200);
    QCOMPARE(log.size(), delivered);
}

TAMSO_TEST_GUILESS_MAIN(TestPulseSystemAudioCapture)

#include "TestPulseSystemAudioCapture.moc"
