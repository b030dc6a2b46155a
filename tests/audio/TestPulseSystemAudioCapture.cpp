// System audio against the test PulseAudio server: what the default output
// plays arrives, and an output that goes away ends the capture silently.
#include "CoroutineTesting.h"
#include "PulseTesting.h"
#include "audio/SystemAudioCapture.h"
#include "audio/SystemAudioCaptureError.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QTest>

using namespace Qt::StringLiterals;
using CoroutineTesting::outcomeOf;
using PulseTesting::CaptureLog;

namespace {

constexpr int amplitude = 8000;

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
    void vanishingOutputEndsTheCaptureSilently();

private:
    std::unique_ptr<SystemAudioCapture> capture(CaptureLog& log);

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
    m_connection = std::make_shared<PulseConnection>();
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

    QVERIFY(PulseTesting::play(PulseTesting::sinkName(), PulseTesting::tone(440, amplitude, 500)));
    // Mixed into the sink's format and back: the tone comes through, though
    // not at its level everywhere (PipeWire's downmix adds 3 dB).
    const double toneRms = amplitude / std::sqrt(2.0) / 32768.0;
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
    QCOMPARE(result.description,
             u"System audio could not start. Allow Screen & System Audio Recording, then try again."_s);
    QCOMPARE(result.as<SystemAudioCaptureError>()->kind(), SystemAudioCaptureError::Unavailable);
    system->stop();
}

void TestPulseSystemAudioCapture::vanishingOutputEndsTheCaptureSilently()
{
    m_extraSinkModule =
        PulseTesting::pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name=tamso_vanishing"_s}).trimmed();
    QVERIFY(!m_extraSinkModule.isEmpty());
    QVERIFY(!PulseTesting::pactl({u"set-default-sink"_s, u"tamso_vanishing"_s}).isNull());

    CaptureLog log;
    auto system = capture(log);
    QVERIFY(!outcomeOf(system->start()).threw());
    QVERIFY(PulseTesting::play(u"tamso_vanishing"_s, PulseTesting::tone(440, amplitude, 300)));
    QTRY_VERIFY_WITH_TIMEOUT(log.size() > 0, 10000);

    QVERIFY(!PulseTesting::pactl({u"unload-module"_s, QString::fromUtf8(m_extraSinkModule)}).isNull());
    m_extraSinkModule.clear();
    QTest::qWait(300);
    // Not moved elsewhere, neither to the default input nor to the output
    // that is left: nothing they carry is recorded.
    const qsizetype delivered = log.size();
    QVERIFY(PulseTesting::feedInputPipe(PulseTesting::tone(440, amplitude, 300)));
    QVERIFY(PulseTesting::play(PulseTesting::sinkName(), PulseTesting::tone(440, amplitude, 300)));
    QTest::qWait(500);
    QCOMPARE(log.size(), delivered);
    system->stop();
    system->stop();
}

QTEST_GUILESS_MAIN(TestPulseSystemAudioCapture)

#include "TestPulseSystemAudioCapture.moc"
