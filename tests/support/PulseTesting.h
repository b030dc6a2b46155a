#pragma once

// Helpers for tests that run against the PulseAudio server of scripts/test-env:
// generated PCM, the pipe that feeds its input source, pactl, and a thread-safe
// log of what a capture hands over.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <numbers>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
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

// PipeWire's pipe source is not sample-exact: it may drop or repeat a
// little, so the input cannot be compared sample for sample there.
inline bool resamplesInput()
{
    return qEnvironmentVariable("TAMSO_TEST_AUDIO_SERVER") == QStringLiteral("pipewire");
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

// Writes PCM into the pipe behind the test input source at the pace a
// microphone would deliver it, 20 ms at a time (PipeWire's pipe source
// garbles a burst). The server only keeps what arrives while something
// records from the source (PulseAudio) or keeps it for later (PipeWire).
// Another pipe source's pipe may be named.
inline bool feedInputPipe(const QByteArray& pcm, const QByteArray& path = qgetenv("TAMSO_TEST_PULSE_INPUT_PIPE"))
{
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    constexpr qsizetype pieceBytes = sampleRate / 50 * 2;
    QElapsedTimer clock;
    clock.start();
    qsizetype written = 0;
    QDeadlineTimer deadline(5000 + pcm.size() * 1000 / (sampleRate * 2));
    while (written < pcm.size() && !deadline.hasExpired()) {
        const qint64 due = written / pieceBytes * 20;
        if (clock.elapsed() < due) {
            QThread::msleep(quint64(due - clock.elapsed()));
        }
        const qsizetype piece = std::min(pieceBytes - written % pieceBytes, pcm.size() - written);
        const ssize_t n = ::write(fd, pcm.constData() + written, size_t(piece));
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

// Empties the pipe of what was written while nothing recorded: PulseAudio
// drops it as it comes, PipeWire leaves it there for the next recording.
inline void drainInputPipe()
{
    const QByteArray path = qgetenv("TAMSO_TEST_PULSE_INPUT_PIPE");
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) { }
    ::close(fd);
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

// The sound server's sine source (16 kHz), loaded while this lives: it hands
// over its audio seconds at a time, rendered ahead, as no real capture does.
class SineSource
{
public:
    SineSource(const QString& name, int hz)
        : m_name(name)
        , m_module(pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                          QStringLiteral("source_name=") + name, QStringLiteral("rate=16000"),
                          QStringLiteral("frequency=") + QString::number(hz)})
                       .trimmed())
    {
    }
    ~SineSource()
    {
        if (loaded()) {
            pactl({QStringLiteral("unload-module"), QString::fromLatin1(m_module)});
        }
    }
    SineSource(const SineSource&) = delete;
    SineSource& operator=(const SineSource&) = delete;

    bool loaded() const { return !m_module.isEmpty(); }
    const QString& name() const { return m_name; }

private:
    QString m_name;
    QByteArray m_module;
};

struct StopPlaying
{
    void operator()(QProcess* player) const
    {
        player->kill();
        player->waitForFinished();
        delete player;
    }
};
// A pacat process playing into a sink; dropping it stops it.
using Player = std::unique_ptr<QProcess, StopPlaying>;

// Starts playing PCM into a sink and returns at once; null when pacat does not start.
// The sound server buffers up to 2 s of it: pacat has all of it at once, and a
// player that a loaded machine starves of the processor for longer than a
// short buffer lasts would leave holes of silence in what it plays.
inline Player startPlaying(const QString& sink, const QByteArray& pcm)
{
    Player player(new QProcess);
    player->start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                                            QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                                            QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=2000")});
    if (!player->waitForStarted(5000)) {
        return nullptr;
    }
    player->write(pcm);
    player->closeWriteChannel();
    return player;
}

// Plays PCM into a sink with pacat; returns once pacat has played it all.
inline bool play(const QString& sink, const QByteArray& pcm)
{
    const Player player = startPlaying(sink, pcm);
    return player && player->waitForFinished(20000) && player->exitStatus() == QProcess::NormalExit
           && player->exitCode() == 0;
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

// The process of the sound server at PULSE_SERVER, as its socket tells; 0
// when it cannot be told.
inline pid_t serverProcess()
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    if (!server.startsWith("unix:"))
        return 0;
    const QByteArray path = server.mid(5);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return 0;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    ucred peer {};
    socklen_t length = sizeof peer;
    const bool told = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                      && ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    ::close(socket);
    return told ? peer.pid : 0;
}

} // namespace PulseTesting
