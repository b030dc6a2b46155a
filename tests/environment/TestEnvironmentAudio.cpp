// Checks that scripts/test-env gives the audio tests a PulseAudio server with the devices they use
// and that PCM really flows: pipe -> source -> recording stream, and playback -> sink -> monitor.
#include "TestMain.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <numbers>
#include <poll.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr uint32_t kRate = 16000;
constexpr int kToneHz = 440;
constexpr int kToneMs = 400;
constexpr int kAmplitude = 8000;
// A quarter of the amplitude, 2000: a sine exceeds it for about 84 % of its samples, while silence
// and faint noise around the tone do not count.
constexpr int kLoudThreshold = kAmplitude / 4;
constexpr pa_sample_spec kSpec {PA_SAMPLE_S16LE, kRate, 1};

// 16000 * 400 / 1000 gives 6400 samples, or 12800 bytes. At 440 Hz that is 176 whole cycles, so
// the tone starts and stops at a zero crossing without a click.
QByteArray tone()
{
    const int count = int(kRate) * kToneMs / 1000;
    QByteArray pcm(count * int(sizeof(int16_t)), Qt::Uninitialized);
    auto* samples = reinterpret_cast<int16_t*>(pcm.data());
    for (int i = 0; i < count; ++i)
        samples[i] = int16_t(std::lround(kAmplitude * std::sin(2 * std::numbers::pi * kToneHz * i / kRate)));
    return pcm;
}

// Stays all zero for silence, so a failed capture can be reported with the same numbers as a good
// one.
struct ToneStats
{
    int loudSamples = 0;
    int peak = 0;
    double frequencyHz = 0;
};

// Frequency from the sign changes between the first and the last loud sample.
ToneStats analyse(const QByteArray& pcm)
{
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
    // Whole samples only: a trailing odd byte is left out.
    const qsizetype count = pcm.size() / qsizetype(sizeof(int16_t));
    ToneStats stats;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const int magnitude = std::abs(int(samples[i]));
        stats.peak = std::max(stats.peak, magnitude);
        if (magnitude > kLoudThreshold) {
            ++stats.loudSamples;
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Both are -1 for silence and equal for a single loud sample; neither gives a duration to
    // divide by, so the frequency stays 0.
    if (last > first) {
        int crossings = 0;
        for (qsizetype i = first + 1; i <= last; ++i)
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        // Two crossings make one cycle. For tone() itself the loud span is samples 2 to 6398 with
        // 351 crossings: 175.5 cycles in 0.39975 s, about 439 Hz. The cut ends cost up to half a
        // cycle, which the 3 % tolerance of the tests covers.
        stats.frequencyHz = crossings / 2.0 / (double(last - first) / kRate);
    }
    return stats;
}

// Lets a unique_ptr end a stream: disconnecting detaches it from the server, and unref then gives
// up our reference.
struct StreamDeleter
{
    void operator()(pa_stream* stream) const
    {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};
using StreamPtr = std::unique_ptr<pa_stream, StreamDeleter>;

// One connection driven on this thread by a plain pa_mainloop in bounded steps, so no check can
// hang: every wait has a deadline.
class PulseClient
{
public:
    PulseClient()
        : m_loop(pa_mainloop_new())
        , m_context(pa_context_new(pa_mainloop_get_api(m_loop), "tamso-environment-check"))
    {
    }

    // Members would only be destroyed after this body, when the context and the loop are already
    // gone. The streams are therefore cleared by hand first, then the context that carried them,
    // then the loop that drives both.
    ~PulseClient()
    {
        m_streams.clear();
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_mainloop_free(m_loop);
    }

    PulseClient(const PulseClient&) = delete;
    PulseClient& operator=(const PulseClient&) = delete;

    pa_context* context() const { return m_context; }
    // The error of the context's last failed call, so it has to be read before another call
    // replaces it.
    QByteArray lastError() const { return pa_strerror(pa_context_errno(m_context)); }

    // Turns the loop until done() holds. The condition is tested before the deadline, so one that
    // already holds succeeds even with no time left. Stream and context callbacks run inside the
    // dispatch step, on this thread, so what they write needs no lock. False means the time ran
    // out or the loop failed.
    bool runUntil(const std::function<bool()>& done, QDeadlineTimer deadline)
    {
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            // Milliseconds to microseconds, at most 50 ms a step: with 5000 ms left the poll waits
            // up to 50000 µs, with 0 ms left still 1000 µs. The lower bound avoids a busy loop and
            // the upper one keeps the deadline checked often.
            const int stepUsec = int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)) * 1000;
            if (pa_mainloop_prepare(m_loop, stepUsec) < 0 || pa_mainloop_poll(m_loop) < 0
                || pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    // A null server name lets libpulse resolve it the way the app will: PULSE_SERVER first.
    bool connect()
    {
        // Without autospawn a missing server is an error; otherwise libpulse could start one of
        // its own and the checks would run against that.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // The result is not needed: the wait also ends on a failed or terminated context, so the
        // state is read again below.
        runUntil(
            [this] {
                const pa_context_state_t state = pa_context_get_state(m_context);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            QDeadlineTimer(5000));
        return pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    // Waits for an operation and takes over its reference, so calls can be nested directly. A null
    // operation, one the library refused to start, counts as failed.
    bool finish(pa_operation* operation)
    {
        if (!operation)
            return false;
        const bool done = runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                                   QDeadlineTimer(5000));
        const bool succeeded = done && pa_operation_get_state(operation) == PA_OPERATION_DONE;
        // After a timeout the callback must not run later, since its userdata is often a local
        // variable of the test.
        if (!done)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return succeeded;
    }

    // A recording stream whose bytes are appended to *received; small fragments so data is
    // handed over as soon as it exists rather than in the server's default two-second chunks.
    pa_stream* record(const char* device, QByteArray* received)
    {
        pa_stream* stream = newStream("environment check capture");
        if (!stream)
            return nullptr;
        // Set before connecting so that no early data is missed. The callback keeps the bare
        // pointer, so the byte array has to stay alive as long as the loop is still being run.
        pa_stream_set_read_callback(
            stream,
            [](pa_stream* s, size_t, void* userdata) {
                auto* out = static_cast<QByteArray*>(userdata);
                const void* data = nullptr;
                size_t bytes = 0;
                while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
                    if (data) // null data is a hole in the stream: nothing to keep
                        out->append(static_cast<const char*>(data), qsizetype(bytes));
                    // Peek does not advance, so each fragment, holes included, has to be dropped
                    // before the next one can be read.
                    pa_stream_drop(s);
                }
            },
            received);
        pa_buffer_attr attr;
        // All bits set is (uint32_t)-1 in every field, which asks the server for its default; only
        // fragsize is then chosen.
        std::memset(&attr, 0xff, sizeof attr);
        // 20 ms at 16000 Hz, mono, two bytes a sample: 640 bytes.
        attr.fragsize = uint32_t(pa_usec_to_bytes(20 * PA_USEC_PER_MSEC, &kSpec));
        if (pa_stream_connect_record(stream, device, &attr, PA_STREAM_ADJUST_LATENCY) < 0)
            return nullptr;
        // On failure the stream stays in m_streams and is released with the client; the caller
        // never owns the pointer.
        return waitReady(stream) ? stream : nullptr;
    }

    pa_stream* play(const char* device)
    {
        pa_stream* stream = newStream("environment check playback");
        if (!stream)
            return nullptr;
        if (pa_stream_connect_playback(stream, device, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            return nullptr;
        return waitReady(stream) ? stream : nullptr;
    }

private:
    // Puts the stream into m_streams at once, so the later error paths can return without freeing
    // it.
    pa_stream* newStream(const char* name)
    {
        pa_stream* stream = pa_stream_new(m_context, name, &kSpec, nullptr);
        if (stream)
            m_streams.emplace_back(stream);
        return stream;
    }

    // Also stops on a failed or terminated stream, so a wrong device name is reported without
    // using up the five seconds.
    bool waitReady(pa_stream* stream)
    {
        runUntil(
            [stream] {
                const pa_stream_state_t state = pa_stream_get_state(stream);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            },
            QDeadlineTimer(5000));
        return pa_stream_get_state(stream) == PA_STREAM_READY;
    }

    // The loop is declared before the context because the constructor takes the context's API from
    // it.
    pa_mainloop* m_loop;
    pa_context* m_context;
    std::vector<StreamPtr> m_streams;
};

struct DeviceEntry
{
    QByteArray name;
    pa_sample_spec spec;
};

} // namespace

class TestEnvironmentAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultsAreTheTestDevices();
    void listsThePipeSourceAndTheNullSink();
    void pcmWrittenToThePipeComesOutOfTheSource();
    void playbackReachesTheSinkMonitor();

private:
    std::unique_ptr<PulseClient> m_client;
    QByteArray m_source;
    QByteArray m_sink;
    QByteArray m_inputPipe;
};

// A failure here keeps the test functions from running, so a missing environment shows up as one
// clear message.
void TestEnvironmentAudio::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QFAIL("PULSE_SERVER is not set: run this test inside scripts/test-env");
    m_source = qgetenv("TAMSO_TEST_PULSE_SOURCE");
    m_sink = qgetenv("TAMSO_TEST_PULSE_SINK");
    m_inputPipe = qgetenv("TAMSO_TEST_PULSE_INPUT_PIPE");
    if (m_source.isEmpty() || m_sink.isEmpty() || m_inputPipe.isEmpty())
        QFAIL("TAMSO_TEST_PULSE_SOURCE, TAMSO_TEST_PULSE_SINK or TAMSO_TEST_PULSE_INPUT_PIPE is not set: "
              "run this test inside scripts/test-env");
}

// A new connection for each test function, so no stream of one test can still record or play in
// the next.
void TestEnvironmentAudio::init()
{
    m_client = std::make_unique<PulseClient>();
    QVERIFY2(m_client->connect(), "cannot connect to " + qgetenv("PULSE_SERVER") + ": " + m_client->lastError());
}

void TestEnvironmentAudio::cleanup()
{
    m_client.reset();
}

void TestEnvironmentAudio::defaultsAreTheTestDevices()
{
    struct Defaults
    {
        QByteArray source;
        QByteArray sink;
    } defaults;
    // The names in info are only valid during the callback, so they are copied into byte arrays.
    // The struct is complete once finish() returns true.
    QVERIFY(m_client->finish(pa_context_get_server_info(
        m_client->context(),
        [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* out = static_cast<Defaults*>(userdata);
            out->source = info->default_source_name;
            out->sink = info->default_sink_name;
        },
        &defaults)));
    QCOMPARE(defaults.source, m_source);
    QCOMPARE(defaults.sink, m_sink);
}

void TestEnvironmentAudio::listsThePipeSourceAndTheNullSink()
{
    QList<DeviceEntry> sources;
    // The callback runs once per device with eol 0 and once more at the end, when info carries no
    // device and must not be read.
    QVERIFY2(m_client->finish(pa_context_get_source_info_list(
                 m_client->context(),
                 [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
                     if (eol == 0)
                         static_cast<QList<DeviceEntry>*>(userdata)->append({info->name, info->sample_spec});
                 },
                 &sources)),
             m_client->lastError());
    QList<DeviceEntry> sinks;
    QVERIFY2(m_client->finish(pa_context_get_sink_info_list(
                 m_client->context(),
                 [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
                     if (eol == 0)
                         static_cast<QList<DeviceEntry>*>(userdata)->append({info->name, info->sample_spec});
                 },
                 &sinks)),
             m_client->lastError());

    // Returns an iterator into the given list, which has to outlive it; cend() means no such
    // device.
    const auto named = [](const QList<DeviceEntry>& devices, const QByteArray& name) {
        return std::find_if(devices.cbegin(), devices.cend(), [&](const DeviceEntry& d) { return d.name == name; });
    };
    const auto source = named(sources, m_source);
    QVERIFY2(source != sources.cend(), "no source named " + m_source);
    // The pipe source's native format is the one the app streams: nothing to convert.
    QCOMPARE(source->spec.format, PA_SAMPLE_S16LE);
    QCOMPARE(source->spec.rate, kRate);
    QCOMPARE(int(source->spec.channels), 1);
    QVERIFY2(named(sinks, m_sink) != sinks.cend(), "no sink named " + m_sink);
    // PulseAudio names a sink's monitor after the sink with ".monitor" added, and
    // playbackReachesTheSinkMonitor() relies on that.
    QVERIFY2(named(sources, m_sink + ".monitor") != sources.cend(), "the sink has no monitor source");
}

void TestEnvironmentAudio::pcmWrittenToThePipeComesOutOfTheSource()
{
    QByteArray received;
    // Record first: the pipe source drops what arrives while nobody records.
    QVERIFY2(m_client->record(m_source.constData(), &received), m_client->lastError());

    // The server holds the FIFO open, so opening it never blocks; without a reader it fails
    // with ENXIO rather than hanging.
    const int fd = ::open(m_inputPipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY2(fd >= 0, "cannot open " + m_inputPipe + ": " + std::strerror(errno));
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    const QByteArray pcm = tone();
    qsizetype written = 0;
    QDeadlineTimer writeDeadline(5000);
    // A non-blocking write may take only part of the data, so it goes on from where the last one
    // stopped. EAGAIN means the pipe is full: wait up to 50 ms for room and check the deadline
    // again. Any other result ends the test.
    while (written < pcm.size()) {
        const ssize_t n = ::write(fd, pcm.constData() + written, size_t(pcm.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        QVERIFY2(n < 0 && errno == EAGAIN, "writing to the pipe failed: "_ba + std::strerror(errno));
        QVERIFY2(!writeDeadline.hasExpired(), "the server stopped reading the pipe");
        pollfd waitWritable {fd, POLLOUT, 0};
        ::poll(&waitWritable, 1, 50);
    }

    // Counted from the tone itself, so the target follows the constants. 95 % leaves room for a
    // little loss at the edges.
    const int expectedLoud = analyse(pcm).loudSamples;
    const bool arrived = m_client->runUntil([&] { return analyse(received).loudSamples >= expectedLoud * 95 / 100; },
                                            QDeadlineTimer(5000));
    const ToneStats stats = analyse(received);
    QVERIFY2(arrived, qPrintable(u"%1 of %2 loud samples arrived (%3 bytes)"_s.arg(stats.loudSamples)
                                     .arg(expectedLoud)
                                     .arg(received.size())));
    // Same format end to end: the level and the pitch must come through unchanged.
    QVERIFY2(std::abs(stats.peak - kAmplitude) <= kAmplitude / 20, qPrintable(u"peak %1"_s.arg(stats.peak)));
    // 3 % of 440 is 13.2 Hz either way.
    QVERIFY2(std::abs(stats.frequencyHz - kToneHz) <= kToneHz * 0.03,
             qPrintable(u"%1 Hz instead of %2 Hz"_s.arg(stats.frequencyHz).arg(kToneHz)));
}

void TestEnvironmentAudio::playbackReachesTheSinkMonitor()
{
    QByteArray received;
    const QByteArray monitor = m_sink + ".monitor";
    // The recording has to be ready before playback starts, or the beginning of the tone would
    // pass unheard.
    QVERIFY2(m_client->record(monitor.constData(), &received), m_client->lastError());
    pa_stream* playback = m_client->play(m_sink.constData());
    QVERIFY2(playback, m_client->lastError());

    const QByteArray pcm = tone();
    // With no free callback given, libpulse copies the data, so pcm need not outlive the call.
    QVERIFY2(pa_stream_write(playback, pcm.constData(), size_t(pcm.size()), nullptr, 0, PA_SEEK_RELATIVE) == 0,
             m_client->lastError());
    // Start now whatever pre-buffering the server chose for the stream.
    QVERIFY2(m_client->finish(pa_stream_trigger(playback, nullptr, nullptr)), m_client->lastError());

    // The idle null sink renders in blocks of up to two seconds, so the first data can take
    // that long to show up; and the monitor misses a few tens of milliseconds at the start.
    const int expectedLoud = analyse(pcm).loudSamples;
    const bool arrived = m_client->runUntil([&] { return analyse(received).loudSamples >= expectedLoud * 75 / 100; },
                                            QDeadlineTimer(10000));
    const ToneStats stats = analyse(received);
    QVERIFY2(arrived, qPrintable(u"%1 of %2 loud samples arrived (%3 bytes)"_s.arg(stats.loudSamples)
                                     .arg(expectedLoud)
                                     .arg(received.size())));
    // Mixed to the sink's format and resampled back: the pitch survives, the level nearly.
    QVERIFY2(std::abs(stats.peak - kAmplitude) <= kAmplitude / 10, qPrintable(u"peak %1"_s.arg(stats.peak)));
    QVERIFY2(std::abs(stats.frequencyHz - kToneHz) <= kToneHz * 0.03,
             qPrintable(u"%1 Hz instead of %2 Hz"_s.arg(stats.frequencyHz).arg(kToneHz)));
}

TAMSO_TEST_GUILESS_MAIN(TestEnvironmentAudio)

#include "TestEnvironmentAudio.moc"
