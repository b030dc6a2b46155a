#include "TestMain.h"
#include "audio/RealtimeAudioMixer.h"
#include "audio/SpeechIoThread.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QMutex>
#include <QPromise>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <deque>
#include <numeric>
#include <thread>

using namespace std::chrono_literals;
using Source = RealtimeAudioMixer::Source;
using Dominant = std::optional<Source>;
using Samples = QList<qint16>;

// One capture as the sound server runs it: it records from `startMs` to
// `stopMs` of the recording, but for a pause from `pauseMs` for `pauseLengthMs`,
// and hands over what it has in blocks of the given lengths, in turn, each
// when its last sample has been recorded; from `holdMs` for `holdLengthMs` its
// deliveries are held up (a loaded machine), then what it recorded meanwhile
// goes over at once, block after block. Its audio is silent but for a tone
// from `toneMs` for 400 ms.
struct Capture
{
    int startMs = 0;
    int stopMs = 0;
    QList<int> blocksMs;
    int toneMs = 0;
    qint16 tone = 0;
    int pauseMs = 0;
    int pauseLengthMs = 0;
    int holdMs = 0;
    int holdLengthMs = 0;

    qint64 recordedBy(int ms) const
    {
        const int paused = std::clamp(ms - pauseMs, 0, pauseLengthMs);
        return qint64(std::clamp(ms, startMs, stopMs) - startMs - (ms > pauseMs ? paused : 0)) * 16;
    }
    qint16 sampleAt(qint64 index) const
    {
        qint64 ms = startMs + index / 16;
        if (pauseLengthMs > 0 && ms >= pauseMs)
            ms += pauseLengthMs;
        return ms >= toneMs && ms < toneMs + 400 ? tone : 0;
    }
};

Q_DECLARE_METATYPE(Capture)

class TestRealtimeAudioMixer : public QObject
{
    Q_OBJECT

private slots:
    void mixesPairsAndNamesTheDominantSource_data();
    void mixesPairsAndNamesTheDominantSource();
    void loneSourceGoesThroughUnscaledAfterTheWait_data();
    void loneSourceGoesThroughUnscaledAfterTheWait();
    void finishSendsTheRestAsOneChunk_data();
    void finishSendsTheRestAsOneChunk();
    void deliveriesAreReadAsWholeSamples_data();
    void deliveriesAreReadAsWholeSamples();
    void indicesRunWithoutGapsAcrossAllKindsOfChunks();
    void streamKeepsTheRecordingsClock_data();
    void streamKeepsTheRecordingsClock();
    void aSourceAheadOfTheClockWaitsForItAndIsBounded();
    void waitEndsWhenTheOtherSourceCatchesUp();
    void aWaitStartsAgainAfterThePairsThatEndedIt();
    void slowOutputTakesOneChunkAtATimeAndFinishWaitsForIt();
    void droppedMixerCancelsItsWait();
    void aRecordingWithoutDeliveriesGoesOnInSilence();
    void sourceOrderHoldsThroughTheSpeechIoThread_data();
    void sourceOrderHoldsThroughTheSpeechIoThread();
};

namespace {

QByteArray pcm(const Samples& samples)
{
    QByteArray bytes(2 * samples.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
    return bytes;
}

Samples samplesOf(const QByteArray& bytes)
{
    Samples samples(bytes.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    return samples;
}

Samples constant(qsizetype count, qint16 value)
{
    return Samples(count, value);
}

// Runs the calls posted to a mixer living on the test's own thread.
void settle()
{
    QCoreApplication::sendPostedEvents();
}

// A mixer on the test's thread and virtual time, with an output that takes
// every chunk at once.
struct Harness
{
    VirtualClock clock;
    QList<Samples> chunks;
    QList<qint64> indices;
    QList<Dominant> dominants;
    std::unique_ptr<RealtimeAudioMixer> mixer;

    Harness()
        : mixer(std::make_unique<RealtimeAudioMixer>(clock, clock, [this](QByteArray chunk) -> QCoro::Task<> {
            chunks << samplesOf(chunk);
            co_return;
        }))
    {
        QObject::connect(mixer.get(), &RealtimeAudioMixer::activity, mixer.get(), [this](qint64 index, Dominant d) {
            indices << index;
            dominants << d;
        });
    }

    // Every chunk sent so far, one after the other.
    Samples stream() const
    {
        Samples joined;
        for (const Samples& chunk : chunks)
            joined += chunk;
        return joined;
    }

    void append(const Samples& samples, Source source)
    {
        mixer->append(pcm(samples), source);
        settle();
    }

    // Finishes and checks that the future resolved.
    bool finish()
    {
        auto done = mixer->finish();
        settle();
        return done.isFinished();
    }
};

} // namespace

namespace QTest {
template<>
char* toString(const Dominant& dominant)
{
    return qstrdup(!dominant ? "none" : *dominant == Source::microphone ? "microphone" : "system");
}
} // namespace QTest

void TestRealtimeAudioMixer::mixesPairsAndNamesTheDominantSource_data()
{
    QTest::addColumn<qint16>("microphone");
    QTest::addColumn<qint16>("system");
    QTest::addColumn<qint16>("mixed");
    QTest::addColumn<Dominant>("dominant");

    // Each source at 3/4, each term truncated toward zero, clamped after the sum.
    QTest::newRow("full scale positive") << qint16(32767) << qint16(32767) << qint16(32767) << Dominant();
    QTest::newRow("full scale negative") << qint16(-32768) << qint16(-32768) << qint16(-32768) << Dominant();
    QTest::newRow("-1 truncates to 0") << qint16(-1) << qint16(0) << qint16(0) << Dominant();
    QTest::newRow("-2 truncates to -1") << qint16(-2) << qint16(0) << qint16(-1) << Dominant();
    QTest::newRow("terms truncated before the sum") << qint16(-2) << qint16(-2) << qint16(-2) << Dominant();
    QTest::newRow("terms truncated before the sum, positive") << qint16(1) << qint16(1) << qint16(0) << Dominant();

    // A constant block's RMS is its value.
    QTest::newRow("microphone 300 over system 200")
        << qint16(300) << qint16(200) << qint16(375) << Dominant(Source::microphone);
    QTest::newRow("300 is not above 1.4 x 220") << qint16(300) << qint16(220) << qint16(390) << Dominant();
    QTest::newRow("system 260 over silence") << qint16(0) << qint16(260) << qint16(195) << Dominant(Source::system);
    QTest::newRow("system negative, RMS counts")
        << qint16(0) << qint16(-260) << qint16(-195) << Dominant(Source::system);
    QTest::newRow("microphone 249 is too quiet") << qint16(249) << qint16(0) << qint16(186) << Dominant();
    QTest::newRow("microphone 250 is loud enough")
        << qint16(250) << qint16(0) << qint16(187) << Dominant(Source::microphone);
    QTest::newRow("system 249 is too quiet") << qint16(0) << qint16(249) << qint16(186) << Dominant();
}

void TestRealtimeAudioMixer::mixesPairsAndNamesTheDominantSource()
{
    QFETCH(qint16, microphone);
    QFETCH(qint16, system);
    QFETCH(qint16, mixed);
    QFETCH(Dominant, dominant);
    Harness harness;

    harness.append(constant(RealtimeAudioMixer::chunkSize, microphone), Source::microphone);
    QVERIFY(harness.chunks.isEmpty());
    harness.append(constant(RealtimeAudioMixer::chunkSize, system), Source::system);

    QCOMPARE(harness.chunks, QList<Samples> {constant(RealtimeAudioMixer::chunkSize, mixed)});
    QCOMPARE(harness.indices, QList<qint64> {0});
    QCOMPARE(harness.dominants, QList<Dominant> {dominant});
}

void TestRealtimeAudioMixer::loneSourceGoesThroughUnscaledAfterTheWait_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<qint16>("value");
    QTest::addColumn<Dominant>("dominant");

    QTest::newRow("microphone") << Source::microphone << qint16(1000) << Dominant(Source::microphone);
    QTest::newRow("quiet microphone") << Source::microphone << qint16(249) << Dominant();
    QTest::newRow("system") << Source::system << qint16(-1000) << Dominant(Source::system);
    QTest::newRow("quiet system") << Source::system << qint16(-249) << Dominant();
}

void TestRealtimeAudioMixer::loneSourceGoesThroughUnscaledAfterTheWait()
{
    QFETCH(Source, source);
    QFETCH(qint16, value);
    QFETCH(Dominant, dominant);
    Harness harness;
    const auto chunk = constant(RealtimeAudioMixer::chunkSize, value);

    harness.append(constant(640, value), source);
    harness.clock.advance(40ms);
    // Not re-armed: the wait counts from the first full chunk, at 0 ms.
    harness.append(constant(330, value), source);
    harness.clock.advance(29ms);
    QVERIFY(harness.chunks.isEmpty());

    harness.clock.advance(1ms);
    QCOMPARE(harness.chunks, QList<Samples>(3, chunk));
    QCOMPARE(harness.dominants, QList<Dominant>(3, dominant));

    // The 10 samples left wait for more; the next full chunk waits afresh.
    harness.clock.advance(100ms);
    QCOMPARE(harness.chunks.size(), 3);
    harness.append(constant(310, value), source);
    harness.clock.advance(69ms);
    QCOMPARE(harness.chunks.size(), 3);
    harness.clock.advance(1ms);
    QCOMPARE(harness.chunks, QList<Samples>(4, chunk));
    QCOMPARE(harness.indices, (QList<qint64> {0, 1, 2, 3}));

    // Then nothing comes: at 240 ms the stream reaches 80 ms, and the
    // recording goes on in silence once the clock is `silenceDelay` past it.
    harness.clock.advance(RealtimeAudioMixer::silenceDelay - 141ms);
    QCOMPARE(harness.chunks.size(), 4);
    harness.clock.advance(1ms);
    QCOMPARE(harness.chunks, QList<Samples>(4, chunk) << constant(RealtimeAudioMixer::chunkSize, 0));
    QCOMPARE(harness.dominants.last(), Dominant());
}

void TestRealtimeAudioMixer::finishSendsTheRestAsOneChunk_data()
{
    QTest::addColumn<Samples>("microphone");
    QTest::addColumn<Samples>("system");
    QTest::addColumn<QList<Samples>>("chunks");
    QTest::addColumn<QList<Dominant>>("dominants");
    // How long the recording ran: the stream is as long, but may take what
    // the sources handed over ahead of the clock by up to `wallClockLead`.
    QTest::addColumn<int>("runMs");

    QTest::newRow("nothing queued") << Samples() << Samples() << QList<Samples>() << QList<Dominant>() << 0;
    QTest::newRow("100 microphone samples at 3/4")
        << constant(100, 1000) << Samples() << QList<Samples> {constant(100, 750)}
        << QList<Dominant> {Dominant(Source::microphone)} << 0;
    QTest::newRow("100 system samples at 3/4")
        << Samples() << constant(100, -400) << QList<Samples> {constant(100, -300)}
        << QList<Dominant> {Dominant(Source::system)} << 0;
    // A missing sample counts as silence; dominance from each whole queue.
    QTest::newRow("unequal rests") << constant(100, 1000) << constant(40, -400)
                                   << QList<Samples> {constant(40, 450) + constant(60, 750)}
                                   << QList<Dominant> {Dominant(Source::microphone)} << 0;
    // Finish does not wait out the pending lone flush; the rest may exceed a chunk.
    QTest::newRow("longer than a chunk") << constant(500, -2) << Samples() << QList<Samples> {constant(500, -1)}
                                         << QList<Dominant> {Dominant()} << 20;
    // A recording longer than what was handed over ends in silence.
    QTest::newRow("silence to the recording's length")
        << constant(100, 1000) << Samples() << QList<Samples> {constant(100, 750) + constant(220, 0)}
        << QList<Dominant> {Dominant(Source::microphone)} << 20;
    QTest::newRow("pairs first, then the rest")
        << constant(330, 400) << constant(320, 0) << QList<Samples> {constant(320, 300), constant(10, 300)}
        << QList<Dominant> {Dominant(Source::microphone), Dominant(Source::microphone)} << 20;
}

void TestRealtimeAudioMixer::finishSendsTheRestAsOneChunk()
{
    QFETCH(Samples, microphone);
    QFETCH(Samples, system);
    QFETCH(QList<Samples>, chunks);
    QFETCH(QList<Dominant>, dominants);
    QFETCH(int, runMs);
    Harness harness;

    harness.append(microphone, Source::microphone);
    harness.append(system, Source::system);
    harness.clock.advance(std::chrono::milliseconds(runMs));
    QVERIFY(harness.finish());

    QCOMPARE(harness.chunks, chunks);
    QCOMPARE(harness.dominants, dominants);
    QCOMPARE(harness.clock.pendingCount(), 0);
    harness.clock.advance(1s);
    QCOMPARE(harness.chunks.size(), chunks.size());
}

void TestRealtimeAudioMixer::deliveriesAreReadAsWholeSamples_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<Samples>("emitted");

    Samples ramp(320);
    std::iota(ramp.begin(), ramp.end(), qint16(-100));
    Samples rampAtThreeQuarters(319);
    std::transform(ramp.begin(), ramp.end() - 1, rampAtThreeQuarters.begin(), [](int x) { return qint16(x * 3 / 4); });

    // 320 samples are a full chunk: it goes through alone, unscaled.
    QTest::newRow("641 bytes") << 641 << ramp;
    // 319 samples never fill a chunk: finish() sends them at 3/4.
    QTest::newRow("639 bytes") << 639 << rampAtThreeQuarters;
    QTest::newRow("1 byte") << 1 << Samples();
    QTest::newRow("0 bytes") << 0 << Samples();
}

void TestRealtimeAudioMixer::deliveriesAreReadAsWholeSamples()
{
    QFETCH(int, bytes);
    QFETCH(Samples, emitted);
    Harness harness;
    Samples ramp(321);
    std::iota(ramp.begin(), ramp.end(), qint16(-100));

    harness.mixer->append(pcm(ramp).left(bytes), Source::microphone);
    settle();
    harness.clock.advance(70ms);
    QVERIFY(harness.finish());

    // Then silence, to the recording's 70 ms.
    const Samples all = harness.stream();
    QCOMPARE(all.size(), 70 * 16);
    QCOMPARE(all.first(emitted.size()), emitted);
    QVERIFY(std::all_of(all.begin() + emitted.size(), all.end(), [](qint16 x) { return x == 0; }));
    QCOMPARE(harness.indices.size(), harness.chunks.size());
}

void TestRealtimeAudioMixer::indicesRunWithoutGapsAcrossAllKindsOfChunks()
{
    Harness harness;

    harness.append(constant(320, 1000), Source::microphone);
    harness.append(constant(320, 0), Source::system); // paired: 0
    harness.append(constant(700, 1000), Source::microphone);
    harness.clock.advance(70ms); // alone: 1, 2; 60 samples stay
    harness.append(constant(100, 1000), Source::system);
    QVERIFY(harness.finish()); // the rest: 3

    QCOMPARE(harness.indices, (QList<qint64> {0, 1, 2, 3}));
    // The system audio's 100 samples came for a stretch already sent: they go
    // under the microphone's 60 and after it, and silence ends the stream at
    // the recording's 70 ms.
    QCOMPARE(harness.chunks, (QList<Samples> {constant(320, 750), constant(320, 1000), constant(320, 1000),
                                              constant(60, 1500) + constant(40, 750) + constant(60, 0)}));
    QCOMPARE(harness.mixer->droppedSamples(Source::system), 0);
    QCOMPARE(harness.mixer->droppedSamples(Source::microphone), 0);
    QCOMPARE(harness.dominants, (QList<Dominant> {Dominant(Source::microphone), Dominant(Source::microphone),
                                                  Dominant(Source::microphone), Dominant()}));
}

void TestRealtimeAudioMixer::streamKeepsTheRecordingsClock_data()
{
    QTest::addColumn<Capture>("microphone");
    QTest::addColumn<Capture>("system");
    // How late a tone may come out: what its source's blocks hold back, and the wait.
    QTest::addColumn<int>("toleranceMs");
    // How much of each source's audio its fault may leave out: a source in
    // blocks, overtaken before its first block came, stays a block behind,
    // and the end of its last block comes after the recording's end.
    QTest::addColumn<int>("droppedMs");

    const Capture regularMicrophone {0, 6000, {20}, 2000, 4000};
    const Capture regularSystem {0, 6000, {20}, 1000, 8000};
    QTest::newRow("both regular") << regularMicrophone << regularSystem << 100 << 0;
    QTest::newRow("microphone in 100-ms blocks") << Capture {0, 6000, {100}, 2000, 4000} << regularSystem << 200 << 100;
    QTest::newRow("system audio in 500-ms blocks")
        << regularMicrophone << Capture {0, 6000, {500}, 1000, 8000} << 600 << 500;
    QTest::newRow("microphone in 500-ms blocks, system in 100-ms blocks")
        << Capture {0, 6000, {500}, 2000, 4000} << Capture {0, 6000, {100}, 1000, 8000} << 600 << 500;
    QTest::newRow("both uneven") << Capture {0, 6000, {30, 170, 60, 250, 10}, 2000, 4000}
                                 << Capture {0, 6000, {110, 20, 300, 90}, 1000, 8000} << 400 << 300;
    QTest::newRow("system audio stops") << regularMicrophone << Capture {0, 3000, {100}, 1000, 8000} << 200 << 0;
    QTest::newRow("system audio in blocks stops")
        << regularMicrophone << Capture {0, 3000, {500}, 1000, 8000} << 600 << 0;
    QTest::newRow("microphone unplugged") << Capture {0, 3000, {40}, 2000, 4000} << regularSystem << 100 << 0;
    QTest::newRow("microphone starts late") << Capture {1500, 6000, {20}, 2000, 4000} << regularSystem << 100 << 0;
    QTest::newRow("microphone in blocks starts late")
        << Capture {1500, 6000, {100}, 2000, 4000} << Capture {0, 6000, {40}, 1000, 8000} << 200 << 100;
    // Nothing delivered for a while: the stream keeps the recording's time
    // with silence, and what comes after sits where it was recorded.
    QTest::newRow("microphone first delivers 2 s late")
        << Capture {2000, 6000, {20}, 3000, 4000} << regularSystem << 20 << 0;
    QTest::newRow("system audio first delivers 2 s late")
        << regularMicrophone << Capture {2000, 6000, {20}, 3000, 8000} << 20 << 0;
    QTest::newRow("both first deliver 2 s late")
        << Capture {2000, 6000, {20}, 3000, 4000} << Capture {2000, 6000, {40}, 4000, 8000} << 40 << 0;
    QTest::newRow("both pause for 3 s") << Capture {0, 7000, {20}, 5500, 4000, 2000, 3000}
                                        << Capture {0, 7000, {40}, 1000, 8000, 2000, 3000} << 40 << 0;
    QTest::newRow("microphone pauses, system audio in 500-ms blocks")
        << Capture {0, 7000, {20}, 5500, 4000, 2000, 3000} << Capture {0, 7000, {500}, 3000, 8000} << 520 << 500;
    QTest::newRow("system audio pauses, microphone in 500-ms blocks")
        << Capture {0, 7000, {500}, 1000, 4000} << Capture {0, 7000, {20}, 5500, 8000, 2000, 3000} << 520 << 500;
    // Not a pause: the audio of the time held up (a loaded machine) comes at
    // once, and keeps its place; the microphone went on alone for a block.
    QTest::newRow("both held up for 500 ms") << Capture {0, 6000, {20}, 2000, 4000, 0, 0, 1000, 500}
                                             << Capture {0, 6000, {40}, 3000, 8000, 0, 0, 1000, 500} << 40 << 40;
}

// Two captures run on the virtual clock as the sound server would run them;
// the stream is as long as the longer of them and each tone comes out where
// it was recorded, however the two hand over their audio.
void TestRealtimeAudioMixer::streamKeepsTheRecordingsClock()
{
    QFETCH(Capture, microphone);
    QFETCH(Capture, system);
    QFETCH(int, toleranceMs);
    QFETCH(int, droppedMs);
    Harness harness;
    struct Running
    {
        const Capture& capture;
        Source source;
        qint64 handedOver = 0;
        int nextBlock = 0;
        int dueMs = 0;
    };
    Running captures[] = {{microphone, Source::microphone, 0, 0, microphone.startMs + microphone.blocksMs[0]},
                          {system, Source::system, 0, 0, system.startMs + system.blocksMs[0]}};
    const int endMs = std::max(microphone.stopMs, system.stopMs);
    for (int ms = 0; ms <= endMs; ++ms) {
        for (Running& running : captures) {
            const bool stops = ms == running.capture.stopMs;
            if (ms != running.dueMs && !stops)
                continue;
            const qint64 recorded = running.capture.recordedBy(ms);
            const bool heldUp =
                ms >= running.capture.holdMs && ms < running.capture.holdMs + running.capture.holdLengthMs;
            // One block at a time: after a hold-up, one block after the other at once.
            const qint64 blockSamples = qint64(running.capture.blocksMs[running.nextBlock]) * 16;
            while (recorded > running.handedOver && !heldUp) {
                Samples block;
                const qint64 end = std::min(recorded, running.handedOver + blockSamples);
                for (qint64 i = running.handedOver; i < end; ++i)
                    block << running.capture.sampleAt(i);
                running.handedOver = end;
                harness.append(block, running.source);
            }
            running.nextBlock = (running.nextBlock + 1) % int(running.capture.blocksMs.size());
            running.dueMs = ms + running.capture.blocksMs[running.nextBlock];
        }
        harness.clock.advance(1ms);
    }
    QVERIFY(harness.finish());

    // Every sample handed over is sent or counted as left out, and only
    // what the row's fault allows is left out.
    for (const Capture* capture : {&microphone, &system}) {
        const Source source = capture == &microphone ? Source::microphone : Source::system;
        QVERIFY2(harness.mixer->droppedSamples(source) <= droppedMs * 16,
                 qPrintable(QStringLiteral("%1 ms left out").arg(harness.mixer->droppedSamples(source) / 16)));
    }

    const Samples stream = harness.stream();
    // The recording ran until the finish, 1 ms after the last delivery.
    const qint64 longer = (std::max(qint64(microphone.stopMs), qint64(system.stopMs)) + 1) * 16;
    QVERIFY2(std::abs(stream.size() - longer) <= RealtimeAudioMixer::chunkSize,
             qPrintable(QStringLiteral("%1 samples for %2").arg(stream.size()).arg(longer)));
    for (qsizetype i = 0; i + 1 < harness.chunks.size(); ++i)
        QCOMPARE(harness.chunks[i].size(), RealtimeAudioMixer::chunkSize);
    QCOMPARE(harness.indices.size(), harness.chunks.size());

    // Each tone's first sample, on its own or mixed at 3/4 with the other's silence or tone.
    for (const Capture* capture : {&microphone, &system}) {
        const qint16 tone = capture->tone;
        const auto first =
            std::find_if(stream.begin(), stream.end(), [&](qint16 x) { return x == tone || x == tone / 4 * 3; });
        QVERIFY(first != stream.end());
        const qint64 atMs = (first - stream.begin()) / 16;
        QVERIFY2(atMs >= capture->toneMs - 20 && atMs <= capture->toneMs + toleranceMs,
                 qPrintable(QStringLiteral("a tone of %1 ms comes out at %2 ms").arg(capture->toneMs).arg(atMs)));
        // Whole: none of it was left out for coming late.
        const qint64 toneSamples =
            std::count_if(first, stream.end(), [&](qint16 x) { return x == tone || x == tone / 4 * 3; });
        QVERIFY2(toneSamples >= 390 * 16, qPrintable(QStringLiteral("%1 ms of a 400-ms tone").arg(toneSamples / 16)));
    }
}

// A source that hands over audio faster than it is recorded (a virtual one
// renders seconds ahead) goes out at the recording's pace, and what it holds
// stays bounded.
void TestRealtimeAudioMixer::aSourceAheadOfTheClockWaitsForItAndIsBounded()
{
    Harness harness;
    // Whole chunks up to the wall clock, which the stream may lead by `wallClockLead`.
    const auto chunksBy = [](std::chrono::milliseconds at) {
        return qsizetype((at + RealtimeAudioMixer::wallClockLead) / 20ms);
    };
    harness.append(constant(320, 1000), Source::microphone);
    // Then 20 s at once.
    harness.append(constant(20 * 16000, 1000), Source::microphone);
    const qint64 held = std::chrono::milliseconds(RealtimeAudioMixer::maximumHeld).count() * 16;
    QCOMPARE(harness.mixer->droppedSamples(Source::microphone), 20 * 16000 + 320 - held);

    harness.clock.advance(70ms);
    QCOMPARE(harness.chunks.size(), chunksBy(70ms));
    // The lone source's waits come every 70 ms: the last by then at 980 ms.
    harness.clock.advance(930ms);
    QCOMPARE(harness.chunks.size(), chunksBy(980ms));

    // The last chunk ends the stream at the wall clock; the rest is left out.
    QVERIFY(harness.finish());
    const Samples stream = harness.stream();
    QCOMPARE(stream.size(), chunksBy(1000ms) * RealtimeAudioMixer::chunkSize);
    QCOMPARE(harness.mixer->droppedSamples(Source::microphone), 20 * 16000 + 320 - stream.size());
}

void TestRealtimeAudioMixer::waitEndsWhenTheOtherSourceCatchesUp()
{
    Harness harness;

    harness.append(constant(320, 1000), Source::microphone);
    QCOMPARE(harness.clock.pendingCount(), 1);
    harness.clock.advance(10ms);
    harness.append(constant(320, 0), Source::system); // paired: nobody waits any more

    // A chunk alone later waits its own 70 ms, not what was left of the first wait.
    harness.clock.advance(30ms);
    harness.append(constant(320, 1000), Source::microphone);
    harness.clock.advance(69ms);
    QCOMPARE(harness.chunks.size(), 1);
    harness.clock.advance(1ms);
    QCOMPARE(harness.chunks, (QList<Samples> {constant(320, 750), constant(320, 1000)}));
}

// The other source pairs with some of a chunk-ahead source's audio: what is
// still alone after the pair waits from then, so the other's next delivery,
// in time, pairs with it too instead of finding it already sent alone.
void TestRealtimeAudioMixer::aWaitStartsAgainAfterThePairsThatEndedIt()
{
    Harness harness;
    harness.clock.advance(60ms);
    harness.append(constant(640, 1000), Source::microphone);
    harness.clock.advance(60ms);
    harness.append(constant(320, 0), Source::system);
    QCOMPARE(harness.chunks.size(), 1);
    // Past the first wait's end, not the second's.
    harness.clock.advance(40ms);
    QCOMPARE(harness.chunks.size(), 1);
    harness.append(constant(320, 0), Source::system);
    QCOMPARE(harness.chunks, (QList<Samples> {constant(320, 750), constant(320, 750)}));
}

void TestRealtimeAudioMixer::slowOutputTakesOneChunkAtATimeAndFinishWaitsForIt()
{
    VirtualClock clock;
    std::deque<QPromise<void>> holds; // one per call of the output in progress
    QList<Samples> taken;
    int inFlight = 0;
    int mostInFlight = 0;
    RealtimeAudioMixer mixer(clock, clock, [&](QByteArray chunk) -> QCoro::Task<> {
        mostInFlight = std::max(mostInFlight, ++inFlight);
        QFuture<void> released = holds.emplace_back().future();
        holds.back().start();
        co_await released;
        taken << samplesOf(chunk);
        --inFlight;
    });
    // The recording has run 40 ms when its audio comes.
    clock.advance(40ms);
    const auto release = [&] {
        QPromise<void> hold = std::move(holds.front());
        holds.pop_front();
        hold.finish();
        // The output resumes through the event loop.
        QTRY_VERIFY(inFlight == 0 || holds.size() == 1);
    };

    mixer.append(pcm(constant(640, 8)), Source::microphone);
    mixer.append(pcm(constant(640, 4)), Source::system);
    mixer.append(pcm(constant(100, 400)), Source::microphone);
    const QFuture<void> finished = mixer.finish();
    settle();
    // Two pairs and the rest are made at once; the output has the first.
    QCOMPARE(holds.size(), 1u);
    QVERIFY(taken.isEmpty());

    release();
    release();
    QCOMPARE(taken, (QList<Samples> {constant(320, 9), constant(320, 9)}));
    QVERIFY(!finished.isFinished());
    release();
    QTRY_VERIFY(finished.isFinished());
    QCOMPARE(taken, (QList<Samples> {constant(320, 9), constant(320, 9), constant(100, 300)}));
    QCOMPARE(mostInFlight, 1);
}

// Neither source has delivered yet (a sound server that starts its streams
// late): the recording's first stretch still goes out as the clock passes it.
void TestRealtimeAudioMixer::aRecordingWithoutDeliveriesGoesOnInSilence()
{
    Harness harness;
    settle();
    harness.clock.advance(RealtimeAudioMixer::silenceDelay + 19ms);
    QVERIFY(harness.chunks.isEmpty());
    harness.clock.advance(1ms);
    QCOMPARE(harness.chunks, QList<Samples> {constant(RealtimeAudioMixer::chunkSize, 0)});
    QCOMPARE(harness.indices, QList<qint64> {0});
    QCOMPARE(harness.dominants, QList<Dominant> {Dominant()});
    harness.clock.advance(20ms);
    QCOMPARE(harness.chunks.size(), 2);
}

void TestRealtimeAudioMixer::droppedMixerCancelsItsWait()
{
    Harness harness;
    harness.append(constant(320, 1000), Source::microphone);
    QCOMPARE(harness.clock.pendingCount(), 1);

    harness.mixer.reset();

    QCOMPARE(harness.clock.pendingCount(), 0);
    harness.clock.advance(1s);
    QVERIFY(harness.chunks.isEmpty());
}

namespace {

// Ramp sample n: a multiple of 4, so that 3/4 of it is exact, and never 0, so
// that silence never passes for it.
qint16 rampValue(qint64 n)
{
    qint64 step = n % 16383 - 8192; // −8192 … 8190
    if (step >= 0)
        ++step;
    return qint16(4 * step);
}

// How many samples at the start of `chunk` continue the ramp from sample
// `next`, either at 3/4 (mixed with silence, or the last chunk) or unscaled
// (let through alone).
qsizetype rampContinuation(const Samples& chunk, qint64 next)
{
    qsizetype best = 0;
    for (const int scale : {3, 4}) {
        qsizetype length = 0;
        while (length < chunk.size() && chunk[length] == rampValue(next + length) / 4 * scale)
            ++length;
        best = std::max(best, length);
    }
    return best;
}

} // namespace

void TestRealtimeAudioMixer::sourceOrderHoldsThroughTheSpeechIoThread_data()
{
    QTest::addColumn<Source>("rampSource");

    QTest::newRow("ramp on the microphone") << Source::microphone;
    QTest::newRow("ramp on the system audio") << Source::system;
}

// Each capture posts its deliveries from its own thread, at the pace of the
// recording. The ramp comes in uneven deliveries, the silence in even ones of
// 32 ms, so chunks are paired, let through alone and finished; the output
// takes a while for each chunk, so appends overtake chunks in flight.
void TestRealtimeAudioMixer::sourceOrderHoldsThroughTheSpeechIoThread()
{
    QFETCH(Source, rampSource);
    const Source silenceSource = rampSource == Source::microphone ? Source::system : Source::microphone;
    constexpr qint64 total = 40'000; // samples per source, 2.5 s

    struct Received
    {
        QMutex mutex;
        QList<Samples> chunks;
        QStringList threads;
        int inFlight = 0;
        int mostInFlight = 0;
    } received;

    QtScheduler scheduler;
    SystemClock clock;
    SpeechIoThread speechIo;
    auto mixer = speechIo.make<RealtimeAudioMixer>(clock, scheduler, [&received](QByteArray chunk) -> QCoro::Task<> {
        {
            const QMutexLocker lock(&received.mutex);
            received.mostInFlight = std::max(received.mostInFlight, ++received.inFlight);
        }
        co_await QCoro::sleepFor(1ms);
        const QMutexLocker lock(&received.mutex);
        received.chunks << samplesOf(chunk);
        received.threads << QThread::currentThread()->objectName();
        --received.inFlight;
    });
    // As the meeting recorder does: the reports come to this thread queued.
    QList<qint64> indices;
    connect(mixer.get(), &RealtimeAudioMixer::activity, this, [&indices](qint64 index, Dominant) { indices << index; });

    // Each delivery once its last sample has been recorded.
    const auto begun = std::chrono::steady_clock::now();
    const auto recordedBy = [begun](qint64 samples) {
        return begun + samples * 1'000'000ns / 16;
    };
    std::thread rampCapture([&] {
        const int sizes[] = {683, 160, 1024, 320, 57, 341};
        qint64 next = 0;
        for (int i = 0; next < total; ++i) {
            const qint64 count = std::min<qint64>(sizes[i % std::size(sizes)], total - next);
            Samples samples(count);
            for (qint64 j = 0; j < count; ++j)
                samples[j] = rampValue(next + j);
            next += count;
            std::this_thread::sleep_until(recordedBy(next));
            mixer->append(pcm(samples), rampSource);
        }
    });
    std::thread silenceCapture([&] {
        for (qint64 sent = 0; sent < total; sent += 512) {
            const qint64 count = std::min<qint64>(512, total - sent);
            std::this_thread::sleep_until(recordedBy(sent + count));
            mixer->append(pcm(constant(count, 0)), silenceSource);
        }
    });
    rampCapture.join();
    silenceCapture.join();
    QFuture<void> finished = mixer->finish();
    finished.waitForFinished();

    // Read at once: finish() resolves only after the output took the last chunk.
    const QMutexLocker lock(&received.mutex);
    QCOMPARE(received.inFlight, 0);
    QCOMPARE(received.mostInFlight, 1);
    QCOMPARE(received.threads, QStringList(received.chunks.size(), SpeechIoThread::name));
    QTRY_COMPARE(indices.size(), received.chunks.size());
    for (qsizetype i = 0; i < indices.size(); ++i)
        QCOMPARE(indices[i], i);

    qint64 next = 0;
    for (qsizetype i = 0; i < received.chunks.size(); ++i) {
        const Samples& chunk = received.chunks[i];
        const qsizetype continued = rampContinuation(chunk, next);
        next += continued;
        // What does not continue the ramp is the other source's silence let
        // through alone, or the silence the last chunk was padded with.
        const bool restIsSilence = std::all_of(chunk.begin() + continued, chunk.end(), [](qint16 x) { return x == 0; });
        QVERIFY2(restIsSilence && (continued == chunk.size() || continued == 0 || i == received.chunks.size() - 1),
                 qPrintable(QStringLiteral("chunk %1 breaks the ramp at sample %2").arg(i).arg(next)));
    }
    // A ramp that came late loses only its end, at the finish, where the
    // stream reached the recording's length.
    QCOMPARE(next + mixer->droppedSamples(rampSource), total);
}

TAMSO_TEST_GUILESS_MAIN(TestRealtimeAudioMixer)
#include "TestRealtimeAudioMixer.moc"
