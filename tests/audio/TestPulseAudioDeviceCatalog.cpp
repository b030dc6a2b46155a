// The input device catalog against the test PulseAudio server: what it lists,
// and when it sees the default input in use.
#include "CoroutineTesting.h"
#include "PulseTesting.h"
#include "TestMain.h"
#include "audio/AudioCapture.h"
#include "audio/AudioCaptureError.h"
#include "audio/AudioDeviceCatalog.h"
#include "audio/SpeechIoThread.h"
#include "audio/SystemAudioCapture.h"
#include "platform/linux/pulse/GrantedMicrophonePermission.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using CoroutineTesting::outcomeOf;

class TestPulseAudioDeviceCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsInputsButNoMonitor();
    void runningFollowsOurCapture();
    void monitorAsDefaultIsNoInput();
    void deadServerAnswersEmpty();
    void silentServerAnswersWithinTheTimeOut();
    void threadWithoutGLibLoopReachesNoServer();

private:
    AudioDeviceCatalog catalog() { return AudioDeviceCatalog(*m_directory); }

    SpeechIoThread m_speechIo;
    std::shared_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseAudioSourceDirectory> m_directory;
    std::unique_ptr<PulseAudioCaptureBackend> m_backend;
    GrantedMicrophonePermission m_permission;
};

void TestPulseAudioDeviceCatalog::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty()) {
        QFAIL(qPrintable(missing));
    }
}

void TestPulseAudioDeviceCatalog::init()
{
    PulseTesting::drainInputPipe();
    m_connection = std::make_shared<PulseConnection>(m_speechIo.thread());
    m_directory = std::make_unique<PulseAudioSourceDirectory>(m_connection);
    m_backend = std::make_unique<PulseAudioCaptureBackend>(m_connection);
}

void TestPulseAudioDeviceCatalog::cleanup()
{
    // What a test wrote while nothing recorded must not reach the next test.
    PulseTesting::drainInputPipe();
    PulseTesting::pactl({u"set-default-source"_s, PulseTesting::sourceName()});
    m_backend.reset();
    m_directory.reset();
    m_connection.reset();
}

void TestPulseAudioDeviceCatalog::listsInputsButNoMonitor()
{
    // "index\tname\tdriver\tspec\tstate" per source.
    const QByteArray listing = PulseTesting::pactl({u"list"_s, u"short"_s, u"sources"_s});
    QVERIFY(!listing.isNull());
    std::optional<quint32> pipeIndex;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 1 && fields[1] == PulseTesting::sourceName().toUtf8()) {
            pipeIndex = fields[0].toUInt();
        }
    }
    QVERIFY(pipeIndex);

    const QList<AudioInputDevice> inputs = catalog().inputs();
    QCOMPARE(catalog().listInputs(), inputs);
    const AudioInputDevice pipe {*pipeIndex, PulseTesting::sourceName(), u"Tamso-Test-Input"_s};
    QVERIFY(inputs.contains(pipe));
    const QString monitor = PulseTesting::sinkName() + u".monitor"_s;
    QVERIFY(std::none_of(inputs.cbegin(), inputs.cend(), [&](const auto& device) { return device.uid == monitor; }));

    QCOMPARE(catalog().deviceID(PulseTesting::sourceName()), pipeIndex);
    QCOMPARE(catalog().deviceID(monitor), std::nullopt);
    QCOMPARE(catalog().deviceID(u"no-such-source"_s), std::nullopt);
}

void TestPulseAudioDeviceCatalog::runningFollowsOurCapture()
{
    QTRY_VERIFY_WITH_TIMEOUT(!catalog().defaultInputIsRunningSomewhere(), 5000);

    AudioCapture capture(m_permission, catalog(), *m_backend, {}, {});
    QVERIFY(!outcomeOf(capture.start(QString())).threw());
    QTRY_VERIFY_WITH_TIMEOUT(catalog().defaultInputIsRunningSomewhere(), 5000);

    capture.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!catalog().defaultInputIsRunningSomewhere(), 5000);
}

void TestPulseAudioDeviceCatalog::monitorAsDefaultIsNoInput()
{
    // What PulseAudio does by itself when no microphone is attached.
    const QString monitor = PulseTesting::sinkName() + u".monitor"_s;
    QVERIFY(!PulseTesting::pactl({u"set-default-source"_s, monitor}).isNull());
    // Someone records the monitor, so it is running.
    SystemAudioCapture system(*m_backend, {});
    QVERIFY(!outcomeOf(system.start()).threw());

    QTest::qWait(200);
    QVERIFY(!catalog().defaultInputIsRunningSomewhere());
    const QList<AudioInputDevice> inputs = catalog().inputs();
    QVERIFY(std::none_of(inputs.cbegin(), inputs.cend(), [&](const auto& device) { return device.uid == monitor; }));

    // The "microphone" must not record the speakers: there is no default
    // input, which reads as a microphone problem and offers another one.
    AudioCapture capture(m_permission, catalog(), *m_backend, {}, {});
    const auto noInput = outcomeOf(capture.start(QString()));
    QCOMPARE(noInput.description, u"The microphone audio format could not be converted."_s);
    QCOMPARE(noInput.as<AudioCaptureError>()->kind(), AudioCaptureError::FormatUnavailable);
    // A chosen microphone is still there to record from.
    AudioCapture chosen(m_permission, catalog(), *m_backend, {}, {});
    QVERIFY(!outcomeOf(chosen.start(PulseTesting::sourceName())).threw());
}

void TestPulseAudioDeviceCatalog::deadServerAnswersEmpty()
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tamso/native");
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", server); });
    init();

    QVERIFY(catalog().inputs().isEmpty());
    QCOMPARE(catalog().listInputs(), std::nullopt);
    QCOMPARE(catalog().deviceID(PulseTesting::sourceName()), std::nullopt);
    QVERIFY(!catalog().defaultInputIsRunningSomewhere());
    // Starting reports the server's own reason, unchanged.
    AudioCapture capture(m_permission, catalog(), *m_backend, {}, {});
    QCOMPARE(outcomeOf(capture.start(PulseTesting::sourceName())).description, u"Connection refused"_s);
}

void TestPulseAudioDeviceCatalog::silentServerAnswersWithinTheTimeOut()
{
    // Takes the connection and never says a word.
    const QTemporaryDir folder;
    QLocalServer silent;
    QVERIFY(silent.listen(folder.filePath(u"native"_s)));
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(silent.fullServerName()));
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", server); });
    m_connection = std::make_shared<PulseConnection>(m_speechIo.thread(), std::chrono::milliseconds(300));
    m_directory = std::make_unique<PulseAudioSourceDirectory>(m_connection);
    m_backend = std::make_unique<PulseAudioCaptureBackend>(m_connection);

    QVERIFY(catalog().inputs().isEmpty());
    QCOMPARE(catalog().listInputs(), std::nullopt);
    // Every try starts over and gives up in time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        AudioCapture capture(m_permission, catalog(), *m_backend, {}, {});
        QCOMPARE(outcomeOf(capture.start(QString())).description, u"Timeout"_s);
    }
}

void TestPulseAudioDeviceCatalog::threadWithoutGLibLoopReachesNoServer()
{
    // libpulse's loop needs the GLib main context that Qt runs on a thread,
    // unless told not to: then nothing may hang waiting for the server.
    qputenv("QT_NO_GLIB", "1");
    SpeechIoThread plain;
    // Made on the thread, which by then runs its event loop.
    const auto connection = std::make_shared<PulseConnection>(plain.thread());
    qunsetenv("QT_NO_GLIB");
    PulseAudioSourceDirectory directory(connection);
    PulseAudioCaptureBackend backend(connection);

    QVERIFY(AudioDeviceCatalog(directory).inputs().isEmpty());
    AudioCapture capture(m_permission, AudioDeviceCatalog(directory), backend, {}, {});
    QCOMPARE(outcomeOf(capture.start(QString())).description, u"Not supported"_s);
    SystemAudioCapture system(backend, {});
    QVERIFY(outcomeOf(system.start()).threw());
}

TAMSO_TEST_GUILESS_MAIN(TestPulseAudioDeviceCatalog)

#include "TestPulseAudioDeviceCatalog.moc"
