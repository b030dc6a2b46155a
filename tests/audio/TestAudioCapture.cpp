// The microphone and system-audio captures over scripted ports: which device
// they ask for, how each failure reads, and what they hand on.
#include "CoroutineTesting.h"
#include "PulseTesting.h"
#include "TestMain.h"
#include "audio/AudioCapture.h"
#include "audio/AudioCaptureError.h"
#include "audio/AudioLevel.h"
#include "audio/SystemAudioCapture.h"
#include "audio/SystemAudioCaptureError.h"
#include "platform/fake/FakeAudioCaptureBackend.h"
#include "platform/fake/FakeAudioSourceDirectory.h"
#include "platform/fake/FakeMicrophonePermission.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using CoroutineTesting::outcomeOf;
using PulseTesting::CaptureLog;

namespace {

// Kinds of AudioRecordingError, or -1 for a start that succeeds.
constexpr int starts = -1;

// A table can hold one int column for both cases: -1 gives no error and `text` is ignored, while
// another value must be a valid Kind, since it is cast unchecked.
std::optional<AudioRecordingError> recordingError(int kind, const QString& text)
{
    if (kind == starts) {
        return std::nullopt;
    }
    return AudioRecordingError(AudioRecordingError::Kind(kind), text);
}

} // namespace

// The fakes are members and the captures are locals of the test slots, so each capture is gone
// before the backend it records from. Tests script the fakes, start a capture, then read back what
// the backend was asked for and what reached the log.
class TestAudioCapture : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void errorTexts_data();
    void errorTexts();

    void microphoneStart_data();
    void microphoneStart();
    void levelComesBeforeItsAudioInWholeSamples();
    void stopDuringThePermissionRequestRecordsNothing();
    void stopDuringTheStartEndsItQuietly();
    void droppingTheCaptureStopsTheRecording();
    void endByTheServerInterruptsOnceUnlessStopped();

    void systemStart_data();
    void systemStart();
    void systemAudioIsHandedOnInWholeSamples();

private:
    std::unique_ptr<AudioCapture> microphone(CaptureLog& log);

    FakeMicrophonePermission m_permission;
    FakeAudioSourceDirectory m_directory;
    FakeAudioCaptureBackend m_backend;
};

// Qt Test calls this before every test function and every data row, on one and the same object.
// Without the reset, a scripted failure or a requested source of one row would show up in the
// next, and the exact comparison of `requested` would fail.
void TestAudioCapture::init()
{
    m_permission = {};
    // One real microphone, which is also the default, and one monitor. The two flags are isMonitor
    // and isRunning, so a preferred UID can be valid, be a monitor, or be missing from the list.
    m_directory.listing = {
        {
            {1, u"usb-headset"_s, u"USB Headset"_s, false, false},
            {2, u"speakers.monitor"_s, u"Monitor of Speakers"_s, true, false},
        },
        u"usb-headset"_s,
    };
    m_backend.outcomes.clear();
    m_backend.requested.clear();
}

// Audio and levels go into the same log, which is what lets a test check their order. The
// callbacks hold `log` by reference, so it has to be declared before the capture and outlive it.
std::unique_ptr<AudioCapture> TestAudioCapture::microphone(CaptureLog& log)
{
    return std::make_unique<AudioCapture>(
        m_permission, AudioDeviceCatalog(m_directory), m_backend, [&log](QByteArray pcm) { log.audio(pcm); },
        [&log](double level) { log.level(level); });
}

// The descriptions are made here, while the table is built, so the test itself only compares two
// strings. The expected sentences are written out in full because a user reads them: a changed
// word should fail.
void TestAudioCapture::errorTexts_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");

    QTest::newRow("microphoneDenied") << AudioCaptureError(AudioCaptureError::MicrophoneDenied).description()
                                      << u"Microphone access is required for dictation."_s;
    QTest::newRow("formatUnavailable") << AudioCaptureError(AudioCaptureError::FormatUnavailable).description()
                                       << u"The microphone audio format could not be converted."_s;
    QTest::newRow("selectedMicrophoneUnavailable")
        << AudioCaptureError(AudioCaptureError::SelectedMicrophoneUnavailable).description()
        << u"The selected microphone is unavailable. Switch mic."_s;
    QTest::newRow("noDisplay") << SystemAudioCaptureError(SystemAudioCaptureError::NoDisplay).description()
                               << u"No display is available for system audio capture."_s;
    QTest::newRow("unavailable")
        << SystemAudioCaptureError(SystemAudioCaptureError::Unavailable).description()
        << u"System audio could not start. Check that the sound server (PulseAudio or PipeWire) is running, then try again."_s;
}

void TestAudioCapture::errorTexts()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(description, expected);
}

void TestAudioCapture::microphoneStart_data()
{
    QTest::addColumn<bool>("granted");
    // Empty means no preference.
    QTest::addColumn<QString>("preferredUID");
    // What the backend does with a start of the source it is asked for.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("serverText");
    // An empty list means the backend must not be asked at all. A list with one empty string means
    // it is asked once, for the default input.
    QTest::addColumn<QStringList>("requested");
    // Empty when the start succeeds.
    QTest::addColumn<QString>("error");

    const QString switchMic = u"The selected microphone is unavailable. Switch mic."_s;
    const QString format = u"The microphone audio format could not be converted."_s;

    // The backend would start in both denied rows, so the error can come only from the permission,
    // which has to be settled before any source is requested.
    QTest::newRow("denied") << false << u""_s << starts << QString() << QStringList()
                            << u"Microphone access is required for dictation."_s;
    QTest::newRow("denied with a chosen device") << false << u"usb-headset"_s << starts << QString() << QStringList()
                                                 << u"Microphone access is required for dictation."_s;
    QTest::newRow("default input") << true << u""_s << starts << QString() << QStringList {u""_s} << QString();
    QTest::newRow("chosen device") << true << u"usb-headset"_s << starts << QString() << QStringList {u"usb-headset"_s}
                                   << QString();
    // This UID is not in the listing from init(), so the capture falls back to the default input
    // instead of failing.
    QTest::newRow("unknown uid uses the default")
        << true << u"unplugged"_s << starts << QString() << QStringList {u""_s} << QString();
    // The monitor is in the listing, but the catalog leaves monitors out. Its UID is therefore
    // treated like an unknown one and never reaches the backend.
    QTest::newRow("a monitor is no choice")
        << true << u"speakers.monitor"_s << starts << QString() << QStringList {u""_s} << QString();
    // For a chosen device a failed stream becomes the offer to switch, and the server's "Timeout"
    // is dropped. The last row has the same failure on the default input, where "Timeout" is
    // passed on.
    QTest::newRow("chosen device fails to connect")
        << true << u"usb-headset"_s << int(AudioRecordingError::StreamFailed) << u"Timeout"_s
        << QStringList {u"usb-headset"_s} << switchMic;
    // A rejected format gives the same sentence with or without a chosen device, so this kind has
    // to be told apart before the device choice matters.
    QTest::newRow("chosen device, format rejected")
        << true << u"usb-headset"_s << int(AudioRecordingError::FormatRejected) << u"Not supported"_s
        << QStringList {u"usb-headset"_s} << format;
    QTest::newRow("default input, format rejected") << true << u""_s << int(AudioRecordingError::FormatRejected)
                                                    << u"Not supported"_s << QStringList {u""_s} << format;
    // The server's own words, unchanged.
    QTest::newRow("no server") << true << u""_s << int(AudioRecordingError::ServerUnavailable)
                               << u"Connection refused"_s << QStringList {u""_s} << u"Connection refused"_s;
    // No microphone at all reads as one, with the offer of another.
    QTest::newRow("no default input") << true << u""_s << int(AudioRecordingError::NoSuchDevice) << u"No such entity"_s
                                      << QStringList {u""_s} << format;
    QTest::newRow("default input fails to connect") << true << u""_s << int(AudioRecordingError::StreamFailed)
                                                    << u"Timeout"_s << QStringList {u""_s} << u"Timeout"_s;
}

void TestAudioCapture::microphoneStart()
{
    QFETCH(bool, granted);
    QFETCH(QString, preferredUID);
    QFETCH(int, outcome);
    QFETCH(QString, serverText);
    QFETCH(QStringList, requested);
    QFETCH(QString, error);

    m_permission.granted = granted;
    // The denied rows request nothing, so value(0) yields a null string. The script and the
    // running() checks then refer to the default input, which must stay idle.
    const QString source = requested.value(0);
    // The false lets the start finish at once; stopDuringTheStartEndsItQuietly() passes true to
    // hold it back until finishStarts().
    m_backend.outcomes[source] = {recordingError(outcome, serverText), false};
    CaptureLog log;
    auto capture = microphone(log);

    const auto result = outcomeOf(capture->start(preferredUID));

    // Exactly one request, whether it is granted or not and whichever device is preferred.
    QCOMPARE(m_permission.requests, 1);
    QCOMPARE(m_backend.requested, requested);
    QCOMPARE(result.description, error);
    QCOMPARE(result.threw(), !error.isEmpty());
    // Only a start that succeeded leaves a recording, and exactly one. A failed start must not
    // leave one behind, since its caller has no reason to stop it.
    QCOMPARE(m_backend.running(source), error.isEmpty() && !requested.isEmpty() ? 1 : 0);
    // This also runs after the failed starts, so stop() has to cope with a capture that has no
    // recording.
    capture->stop();
    QCOMPARE(m_backend.running(source), 0);
}

// Each delivery is cut to whole 16-bit samples by itself. A byte left over is dropped, not joined
// to the next delivery: joined, the lone 0x7f would shift every later sample by one byte and
// entries[1] would no longer equal the tone.
void TestAudioCapture::levelComesBeforeItsAudioInWholeSamples()
{
    CaptureLog log;
    auto capture = microphone(log);
    QVERIFY(!outcomeOf(capture->start(QString())).threw());

    const QByteArray tone = PulseTesting::tone(1000, 3000, 40);
    QVERIFY(m_backend.deliver(QString(), QByteArray()));
    QVERIFY(m_backend.deliver(QString(), QByteArray(1, '\x7f')));
    QCOMPARE(log.size(), 0); // nothing whole to hand on
    QVERIFY(m_backend.deliver(QString(), tone + QByteArray(1, '\x7f')));
    // 683 samples of pure silence. They must be handed on like any other audio, with a level of
    // zero.
    QVERIFY(m_backend.deliver(QString(), QByteArray(2 * 683, '\0')));

    const auto entries = log.entries();
    // Four deliveries but two pairs: the empty one and the single byte leave neither a level nor
    // an empty buffer.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0].kind, CaptureLog::Entry::Level);
    QCOMPARE(entries[0].level, *AudioLevel::ofPcm16(tone));
    // A sine of amplitude 3000 has an RMS of 3000 / √2 / 32768 = 0.0647, and (0.0647 - 0.01) * 7.5
    // is about 0.41. The range guards against a level that is wrong in both places compared above.
    QVERIFY(entries[0].level > 0.3 && entries[0].level < 0.5);
    QCOMPARE(entries[1].kind, CaptureLog::Entry::Audio);
    QCOMPARE(entries[1].pcm, tone);
    QCOMPARE(entries[2].kind, CaptureLog::Entry::Level);
    QCOMPARE(entries[2].level, 0.0);
    QCOMPARE(entries[3].kind, CaptureLog::Entry::Audio);
    QCOMPARE(entries[3].pcm.size(), 2 * 683);
}

// The order matters: start, stop, and only then the answer. A grant that arrives after stop() must
// not open the microphone, and the waiting start() has to finish without an error instead of
// hanging.
void TestAudioCapture::stopDuringThePermissionRequestRecordsNothing()
{
    m_permission.answersLater = true;
    CaptureLog log;
    auto capture = microphone(log);

    auto start = capture->start(QString());
    capture->stop();
    m_permission.answer(true);

    QVERIFY(!outcomeOf(std::move(start)).threw());
    QVERIFY(m_backend.requested.isEmpty());
}

void TestAudioCapture::stopDuringTheStartEndsItQuietly()
{
    // Even a start that was going to fail: the owner asked to stop.
    m_backend.outcomes[QString()] = {AudioRecordingError(AudioRecordingError::StreamFailed, u"Timeout"_s), true};
    CaptureLog log;
    auto capture = microphone(log);

    auto start = capture->start(QString());
    // The start is still held by the backend here. The failure released by finishStarts()
    // therefore reaches a capture that is already stopped, which must swallow it.
    capture->stop();
    m_backend.finishStarts(QString());

    QVERIFY(!outcomeOf(std::move(start)).threw());
    QCOMPARE(m_backend.running(QString()), 0);
}

// Destroying a capture has to end its recording, because the callbacks refer to objects that may
// not live longer than the capture.
void TestAudioCapture::droppingTheCaptureStopsTheRecording()
{
    CaptureLog log;
    auto capture = microphone(log);
    auto unstarted = microphone(log);
    QVERIFY(!outcomeOf(capture->start(u"usb-headset"_s)).threw());
    QCOMPARE(m_backend.running(u"usb-headset"_s), 1);

    // Stopping is allowed without a start, and more than once.
    unstarted->stop();
    unstarted->stop();
    capture.reset();

    QCOMPARE(m_backend.running(u"usb-headset"_s), 0);
    // deliver() answers false when no recording takes the source, so the tone has nowhere to go.
    QVERIFY(!m_backend.deliver(u"usb-headset"_s, PulseTesting::tone(1000, 3000, 20)));
    QCOMPARE(log.size(), 0);
}

void TestAudioCapture::endByTheServerInterruptsOnceUnlessStopped()
{
    CaptureLog log;
    auto capture = microphone(log);
    QSignalSpy interrupted(capture.get(), &AudioCapture::interrupted);
    QVERIFY(!outcomeOf(capture->start(QString())).threw());

    m_backend.end(QString());
    // Told on the capture's own thread, from its event loop.
    QCOMPARE(interrupted.size(), 0);
    QTRY_COMPARE(interrupted.size(), 1);
    // The first argument of the first signal is the message. It speaks of the selected microphone
    // even though this capture used the default input.
    QCOMPARE(interrupted.constFirst().constFirst().toString(),
             u"The selected microphone is unavailable. Switch mic."_s);
    QVERIFY(!m_backend.deliver(QString(), PulseTesting::tone(1000, 3000, 20)));

    // An end on its way when the owner stops the capture is not reported.
    auto stopped = microphone(log);
    QSignalSpy stoppedInterrupted(stopped.get(), &AudioCapture::interrupted);
    QVERIFY(!outcomeOf(stopped->start(u"usb-headset"_s)).threw());
    // No event loop runs between end() and stop(), so the notice is still waiting when the capture
    // is stopped. The wait below gives it time to arrive if stop() failed to cancel it.
    m_backend.end(u"usb-headset"_s);
    stopped->stop();
    QTest::qWait(50);
    QCOMPARE(stoppedInterrupted.size(), 0);
    // The first capture is still alive here: it must neither repeat its own signal nor react to
    // the end of another source.
    QCOMPARE(interrupted.size(), 1);
}

// All four kinds of failure lead to one message. Unlike the microphone, system audio never shows
// the server's own text, which is why the test scripts "server text" and expects none of it.
void TestAudioCapture::systemStart_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("error");

    const QString unavailable =
        u"System audio could not start. Check that the sound server (PulseAudio or PipeWire) is running, then try again."_s;
    QTest::newRow("starts") << starts << QString();
    QTest::newRow("no server") << int(AudioRecordingError::ServerUnavailable) << unavailable;
    QTest::newRow("no output") << int(AudioRecordingError::NoSuchDevice) << unavailable;
    QTest::newRow("stream fails") << int(AudioRecordingError::StreamFailed) << unavailable;
    QTest::newRow("format rejected") << int(AudioRecordingError::FormatRejected) << unavailable;
}

void TestAudioCapture::systemStart()
{
    QFETCH(int, outcome);
    QFETCH(QString, error);

    m_backend.outcomes[FakeAudioCaptureBackend::output] = {recordingError(outcome, u"server text"_s), false};
    CaptureLog log;
    SystemAudioCapture capture(m_backend, [&log](QByteArray pcm) { log.audio(pcm); });

    const auto result = outcomeOf(capture.start());

    QCOMPARE(m_backend.requested, QStringList {FakeAudioCaptureBackend::output});
    QCOMPARE(result.description, error);
    // A successful start holds no error to cast, so the kind is read only after a throw.
    if (result.threw()) {
        QCOMPARE(result.as<SystemAudioCaptureError>()->kind(), SystemAudioCaptureError::Unavailable);
    }
    // Twice, and in most rows after a failed start: neither may disturb the capture.
    capture.stop();
    capture.stop();
    QCOMPARE(m_backend.running(FakeAudioCaptureBackend::output), 0);
}

// The same rule for whole samples as for the microphone, but with a single callback: system audio
// has no level, so the log holds audio alone.
void TestAudioCapture::systemAudioIsHandedOnInWholeSamples()
{
    CaptureLog log;
    SystemAudioCapture capture(m_backend, [&log](QByteArray pcm) { log.audio(pcm); });
    QVERIFY(!outcomeOf(capture.start()).threw());

    const QByteArray tone = PulseTesting::tone(440, 8000, 20);
    // This byte must vanish. Kept for the next delivery, it would misalign the tone.
    m_backend.deliver(FakeAudioCaptureBackend::output, QByteArray(1, '\x01'));
    m_backend.deliver(FakeAudioCaptureBackend::output, tone + QByteArray(1, '\x01'));
    // Ended by the server: nothing is reported, audio just stops.
    m_backend.end(FakeAudioCaptureBackend::output);
    QVERIFY(!m_backend.deliver(FakeAudioCaptureBackend::output, tone));

    QCOMPARE(log.allAudio(), tone);
    // One entry shows that the lone byte did not cause a call with an empty buffer, which
    // allAudio() could not reveal.
    QCOMPARE(log.size(), 1);
    // Stopping after the server has already ended the recording must work too.
    capture.stop();
}

TAMSO_TEST_GUILESS_MAIN(TestAudioCapture)

#include "TestAudioCapture.moc"
