// The microphone capture against the test PulseAudio server: a tone written
// into the pipe source comes out whole, in order, each buffer's level first,
// on the speech-io thread; a microphone unplugged meanwhile is reported.
#include "CoroutineTesting.h"
#include "PulseTesting.h"
#include "TestMain.h"
#include "audio/AudioCapture.h"
#include "audio/AudioLevel.h"
#include "audio/SpeechIoThread.h"
#include "platform/linux/pulse/GrantedMicrophonePermission.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using CoroutineTesting::outcomeOf;
using PulseTesting::CaptureLog;

namespace {

constexpr int toneHz = 1000;
constexpr int amplitude = 3000;
// A sine's rms is its amplitude over √2.
const double toneRms = amplitude / std::sqrt(2.0) / 32768.0;

// Where the first `needle` samples begin in `haystack`, or -1.
qsizetype findSamples(const QByteArray& haystack, const QByteArray& needle)
{
    for (qsizetype from = 0;; from += 2) {
        from = haystack.indexOf(needle, from);
        if (from < 0 || from % 2 == 0) {
            return from;
        }
    }
}

// Samples of the tone's loudness or near it.
int loudSamples(const QByteArray& pcm)
{
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    return int(std::count_if(samples, samples + pcm.size() / 2, [](qint16 x) { return std::abs(x) > amplitude / 2; }));
}

// No stretch of silence: every period of the tone (16 samples) has a loud sample.
bool isAllTone(const QByteArray& pcm)
{
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    for (qsizetype from = 0; from + 16 <= count; from += 16) {
        if (std::none_of(samples + from, samples + from + 16, [](qint16 x) { return std::abs(x) > amplitude / 2; })) {
            return false;
        }
    }
    return true;
}

} // namespace

class TestPulseMicrophoneCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toneArrivesWholeWithItsLevel_data();
    void toneArrivesWholeWithItsLevel();
    void nothingArrivesAfterStop();
    void unpluggedMicrophoneInterruptsTheCapture_data();
    void unpluggedMicrophoneInterruptsTheCapture();

private:
    std::unique_ptr<AudioCapture> capture(CaptureLog& log);

    SpeechIoThread m_speechIo;
    std::shared_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseAudioSourceDirectory> m_directory;
    std::unique_ptr<PulseAudioCaptureBackend> m_backend;
    GrantedMicrophonePermission m_permission;
    QByteArray m_unpluggedModule;
};

void TestPulseMicrophoneCapture::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty()) {
        QFAIL(qPrintable(missing));
    }
}

void TestPulseMicrophoneCapture::init()
{
    PulseTesting::drainInputPipe();
    m_connection = std::make_shared<PulseConnection>(m_speechIo.thread());
    m_directory = std::make_unique<PulseAudioSourceDirectory>(m_connection);
    m_backend = std::make_unique<PulseAudioCaptureBackend>(m_connection);
}

void TestPulseMicrophoneCapture::cleanup()
{
    // What a test wrote while nothing recorded must not reach the next test.
    PulseTesting::drainInputPipe();
    if (!m_unpluggedModule.isEmpty()) {
        PulseTesting::pactl({u"unload-module"_s, QString::fromUtf8(std::exchange(m_unpluggedModule, {}))});
    }
    PulseTesting::pactl({u"set-default-source"_s, PulseTesting::sourceName()});
    m_backend.reset();
    m_directory.reset();
    m_connection.reset();
}

std::unique_ptr<AudioCapture> TestPulseMicrophoneCapture::capture(CaptureLog& log)
{
    return std::make_unique<AudioCapture>(
        m_permission, AudioDeviceCatalog(*m_directory), *m_backend, [&log](QByteArray pcm) { log.audio(pcm); },
        [&log](double level) { log.level(level); });
}

void TestPulseMicrophoneCapture::toneArrivesWholeWithItsLevel_data()
{
    QTest::addColumn<QString>("preferredUID");

    QTest::newRow("default input") << QString();
    QTest::newRow("chosen pipe source") << PulseTesting::sourceName();
    QTest::newRow("unknown uid uses the default") << u"no-such-microphone"_s;
}

void TestPulseMicrophoneCapture::toneArrivesWholeWithItsLevel()
{
    QFETCH(QString, preferredUID);
    CaptureLog log;
    auto microphone = capture(log);
    const auto started = outcomeOf(microphone->start(preferredUID));
    QVERIFY2(!started.threw(), qPrintable(started.description));

    const QByteArray tone = PulseTesting::tone(toneHz, amplitude, 1000);
    // Silence after it pushes the tone's last samples out of the recording's
    // part-filled buffer.
    QVERIFY(PulseTesting::feedInputPipe(tone + QByteArray(6400, '\0')));
    QTRY_VERIFY_WITH_TIMEOUT(loudSamples(log.allAudio()) >= loudSamples(tone) * 95 / 100, 5000);
    if (!PulseTesting::resamplesInput()) {
        // The same format end to end: the samples come through untouched, in order.
        QTRY_VERIFY_WITH_TIMEOUT(findSamples(log.allAudio(), tone) >= 0, 5000);
    }
    microphone->stop();

    const auto entries = log.entries();
    QVERIFY(entries.size() % 2 == 0);
    int toneBuffers = 0;
    for (qsizetype i = 0; i < entries.size(); i += 2) {
        QCOMPARE(entries[i].kind, CaptureLog::Entry::Level);
        QCOMPARE(entries[i + 1].kind, CaptureLog::Entry::Audio);
        const QByteArray& pcm = entries[i + 1].pcm;
        QVERIFY(!pcm.isEmpty() && pcm.size() % 2 == 0);
        QCOMPARE(entries[i].level, *AudioLevel::ofPcm16(pcm));
        // Buffers wholly inside the tone: its loudness, within a part-period.
        if (pcm.size() >= 320 && isAllTone(pcm)) {
            ++toneBuffers;
            QVERIFY2(qAbs(PulseTesting::rms(pcm) - toneRms) < toneRms * 0.03,
                     qPrintable(u"rms %1, expected %2"_s.arg(PulseTesting::rms(pcm)).arg(toneRms)));
            QVERIFY(qAbs(entries[i].level - (toneRms - 0.01) * 7.5) < 0.03);
        }
    }
    // A fragment is 683 samples; a buffer may hold more when the source
    // hands on more at once.
    QVERIFY2(toneBuffers >= 5, qPrintable(QString::number(toneBuffers)));
}

void TestPulseMicrophoneCapture::nothingArrivesAfterStop()
{
    CaptureLog log;
    auto unstarted = capture(log);
    unstarted->stop();
    unstarted->stop();

    auto microphone = capture(log);
    QVERIFY(!outcomeOf(microphone->start(QString())).threw());
    QVERIFY(PulseTesting::feedInputPipe(PulseTesting::tone(toneHz, amplitude, 200)));
    QTRY_VERIFY_WITH_TIMEOUT(log.size() > 0, 5000);

    microphone->stop();
    const qsizetype delivered = log.size();
    microphone->stop();
    QVERIFY(PulseTesting::feedInputPipe(PulseTesting::tone(toneHz, amplitude, 300)));
    QTest::qWait(300);
    QCOMPARE(log.size(), delivered);
}

void TestPulseMicrophoneCapture::unpluggedMicrophoneInterruptsTheCapture_data()
{
    QTest::addColumn<bool>("chosen");

    QTest::newRow("the chosen microphone") << true;
    QTest::newRow("the default input") << false;
}

void TestPulseMicrophoneCapture::unpluggedMicrophoneInterruptsTheCapture()
{
    QFETCH(bool, chosen);
    // A microphone of its own, the pipe source the test unplugs.
    const QTemporaryDir folder;
    const QByteArray pipe = QFile::encodeName(folder.filePath(u"headset.pipe"_s));
    const QString headset = u"tamso_unplugged_headset"_s;
    m_unpluggedModule =
        PulseTesting::pactl({u"load-module"_s, u"module-pipe-source"_s, u"source_name="_s + headset,
                             u"file="_s + QFile::decodeName(pipe), u"format=s16le"_s, u"rate=16000"_s, u"channels=1"_s})
            .trimmed();
    QVERIFY(!m_unpluggedModule.isEmpty());
    if (!chosen) {
        QVERIFY(!PulseTesting::pactl({u"set-default-source"_s, headset}).isNull());
    }

    CaptureLog log;
    QMutex threadsMutex;
    QSet<QString> threads;
    AudioCapture microphone(m_permission, AudioDeviceCatalog(*m_directory), *m_backend,
                            [&](QByteArray pcm) {
                                const QMutexLocker lock(&threadsMutex);
                                threads.insert(QThread::currentThread()->objectName());
                                log.audio(pcm);
                            },
                            {});
    QSignalSpy interrupted(&microphone, &AudioCapture::interrupted);
    const auto started = outcomeOf(microphone.start(chosen ? headset : QString()));
    QVERIFY2(!started.threw(), qPrintable(started.description));
    QVERIFY(PulseTesting::feedInputPipe(PulseTesting::tone(toneHz, amplitude, 300), pipe));
    QTRY_VERIFY_WITH_TIMEOUT(loudSamples(log.allAudio()) > 0, 5000);
    {
        // Straight from the sound server's loop to the thread of the speech actors.
        const QMutexLocker lock(&threadsMutex);
        QCOMPARE(threads, QSet<QString> {SpeechIoThread::name});
    }
    QCOMPARE(interrupted.size(), 0);

    QVERIFY(
        !PulseTesting::pactl({u"unload-module"_s, QString::fromUtf8(std::exchange(m_unpluggedModule, {}))}).isNull());
    QTRY_COMPARE_WITH_TIMEOUT(interrupted.size(), 1, 5000);
    QCOMPARE(interrupted.constFirst().constFirst().toString(),
             u"The selected microphone is unavailable. Switch mic."_s);

    // Not moved to another input: what the test microphone says is not recorded.
    const qsizetype delivered = log.size();
    QVERIFY(PulseTesting::feedInputPipe(PulseTesting::tone(toneHz, amplitude, 300)));
    QTest::qWait(300);
    QCOMPARE(log.size(), delivered);
    microphone.stop();
    microphone.stop();
    QCOMPARE(interrupted.size(), 1);
}

TAMSO_TEST_GUILESS_MAIN(TestPulseMicrophoneCapture)

#include "TestPulseMicrophoneCapture.moc"
