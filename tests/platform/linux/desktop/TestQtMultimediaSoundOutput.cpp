// The real sound output under the private PulseAudio server: the generated sound files load,
// and what is played reaches the default output, heard on its monitor.
#include "dictation/ProductSound.h"
#include "platform/linux/desktop/QtMultimediaSoundOutput.h"
#include "platform/linux/desktop/QtScheduler.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int timeout = 5000;
const QString soundsFolder = QStringLiteral(TAMSO_RESOURCE_DIR "/Sounds");

// Records the default output's monitor as 44.1 kHz mono float.
class MonitorRecording
{
public:
    MonitorRecording()
    {
        m_process.start(u"parec"_s, {u"--device="_s + qEnvironmentVariable("TAMSO_TEST_PULSE_SINK") + u".monitor"_s,
                                     u"--format=float32le"_s, u"--rate=44100"_s, u"--channels=1"_s,
                                     u"--latency-msec=20"_s, u"--raw"_s});
    }

    ~MonitorRecording()
    {
        m_process.kill();
        m_process.waitForFinished(timeout);
    }

    bool waitUntilRecording() { return m_process.waitForStarted(timeout) && m_process.waitForReadyRead(timeout); }

    // From now on, peak() only looks at what is heard after this point.
    void mark()
    {
        read();
        m_mark = m_samples.size();
    }

    // The loudest sample heard since the mark.
    float peak()
    {
        read();
        float peak = 0.0f;
        for (std::size_t i = m_mark; i < m_samples.size(); ++i) {
            peak = std::max(peak, std::abs(m_samples[i]));
        }
        return peak;
    }

private:
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        const qsizetype whole = m_pending.size() / qsizetype(sizeof(float));
        const auto* samples = reinterpret_cast<const float*>(m_pending.constData());
        m_samples.insert(m_samples.end(), samples, samples + whole);
        m_pending.remove(0, whole * qsizetype(sizeof(float)));
    }

    QProcess m_process;
    QByteArray m_pending;
    std::vector<float> m_samples;
    std::size_t m_mark = 0;
};

} // namespace

class TestQtMultimediaSoundOutput : public QObject
{
    Q_OBJECT

private slots:
    void generatedSoundsLoad_data();
    void generatedSoundsLoad();
    void soundsReachTheOutput();
};

void TestQtMultimediaSoundOutput::generatedSoundsLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("start") << ProductSound::startRecording.toString();
    QTest::newRow("end") << ProductSound::endRecording.toString();
}

void TestQtMultimediaSoundOutput::generatedSoundsLoad()
{
    QFETCH(QString, name);
    QtScheduler scheduler;
    QtMultimediaSoundOutput output(scheduler);
    const std::unique_ptr<SoundClip> clip = output.loadClip(soundsFolder + u'/' + name + u".wav"_s);
    QVERIFY(clip);
    QTRY_COMPARE_WITH_TIMEOUT(clip->status(), SoundClip::Status::Ready, timeout);
}

void TestQtMultimediaSoundOutput::soundsReachTheOutput()
{
    QtScheduler scheduler;
    QtMultimediaSoundOutput output(scheduler);
    ProductSound sound(QStringLiteral(TAMSO_RESOURCE_DIR), output);
    sound.preload();
    MonitorRecording monitor;
    QVERIFY(monitor.waitUntilRecording());
    QVERIFY(monitor.peak() < 0.001f);

    sound.playErrorTone();
    // The tone peaks near 0.08, the recorded sounds near 0.32.
    QTRY_VERIFY_WITH_TIMEOUT(monitor.peak() > 0.05f, timeout);
    QTest::qWait(600);

    monitor.mark();
    sound.playFile(ProductSound::startRecording);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.peak() > 0.2f, timeout);
}

int main(int argc, char* argv[])
{
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        TestQtMultimediaSoundOutput test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    // Qt Multimedia 6.4 stops its PulseAudio mainloop from an exit-time destructor,
    // which now and then aborts inside libpulse while the mainloop thread is still
    // dispatching. Everything of ours is gone by now: leave without running it.
    std::fflush(nullptr);
    std::_Exit(result);
}

#include "TestQtMultimediaSoundOutput.moc"
