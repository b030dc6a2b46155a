#pragma once

// Helpers for tests that run against the PulseAudio server of scripts/test-env:
// generated PCM, the pipe that feeds its input source, pactl, and a thread-safe
// log of what a capture hands over.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <numbers>
#include <poll.h>
#include <unistd.h>

namespace PulseTesting {

constexpr int sampleRate = 16000;

inline QString sinkName()
{
    return qEnvironmentVariable("TAMSO_TEST_PULSE_SINK");
}

inline QString sourceName()
{
    return qEnvironmentVariable("TAMSO_TEST_PULSE_SOURCE");
}

// Empty when all the test server's variables are there; else what is missing.
inline QString missingEnvironment()
{
    for (const char* name :
         {"PULSE_SERVER", "TAMSO_TEST_PULSE_SINK", "TAMSO_TEST_PULSE_SOURCE", "TAMSO_TEST_PULSE_INPUT_PIPE"}) {
        if (qEnvironmentVariableIsEmpty(name)) {
            return QString::fromLatin1(name) + QStringLiteral(" is not set: run the test inside scripts/test-env");
        }
    }
    return {};
}

// A sine tone, 16 kHz mono s16le.
inline QByteArray tone(int hz, int amplitude, int milliseconds)
{
    const int count = sampleRate * milliseconds / 1000;
    QByteArray pcm(count * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < count; ++i) {
        samples[i] = qint16(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / sampleRate)));
    }
    return pcm;
}

// Root mean square as a fraction of full scale.
inline double rms(const QByteArray& pcm)
{
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    if (count == 0) {
        return 0;
    }
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double sample = samples[i] / 32768.0;
        sum += sample * sample;
    }
    return std::sqrt(sum / double(count));
}

// Writes PCM into the pipe behind the test input source. The server only
// keeps what arrives while something records from the source.
inline bool feedInputPipe(const QByteArray& pcm)
{
    const QByteArray path = qgetenv("TAMSO_TEST_PULSE_INPUT_PIPE");
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    qsizetype written = 0;
    QDeadlineTimer deadline(5000);
    while (written < pcm.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(fd, pcm.constData() + written, size_t(pcm.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd writable {fd, POLLOUT, 0};
            ::poll(&writable, 1, 20);
        } else {
            break;
        }
    }
    ::close(fd);
    return written == pcm.size();
}

// Runs pactl; the output, or a null array when it failed.
inline QByteArray pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return {};
    }
    QByteArray output = process.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}

// Plays PCM into a sink with pacat; returns once pacat has played it all.
inline bool play(const QString& sink, const QByteArray& pcm)
{
    QProcess process;
    process.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                                            QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                                            QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=30")});
    if (!process.waitForStarted(5000)) {
        return false;
    }
    process.write(pcm);
    process.closeWriteChannel();
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// What a capture handed over, in the order it came, from whatever thread.
class CaptureLog
{
public:
    struct Entry
    {
        enum Kind { Level, Audio } kind;
        double level = 0;
        QByteArray pcm;
    };

    void level(double value)
    {
        QMutexLocker lock(&m_mutex);
        m_entries.append({Entry::Level, value, {}});
    }
    void audio(QByteArray pcm)
    {
        QMutexLocker lock(&m_mutex);
        m_entries.append({Entry::Audio, 0, std::move(pcm)});
    }

    QList<Entry> entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    qsizetype size() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries.size();
    }
    QByteArray allAudio() const
    {
        QMutexLocker lock(&m_mutex);
        QByteArray all;
        for (const Entry& entry : m_entries) {
            all += entry.pcm;
        }
        return all;
    }

private:
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
};

} // namespace PulseTesting
