/*
 * Drives a ScreenRecorder with a fake frame source and a fake movie writer, then checks what
 * reached the writer, what stop() returned and whether a file remains. The recorder takes over
 * both fakes, so a test keeps a reference to the one it still has to steer or inspect. The main
 * test works as a small interpreter: a row lists steps, a loop applies them in order, and stop()
 * is awaited before the result is compared. Shorter tests cover the picture and movie size, starts
 * that fail, and a recorder destroyed during a stop or without one.
 */
#include "CoroutineTesting.h"
#include "TaskOutcome.h"
#include "TestMain.h"
#include "meetings/capture/ScreenRecorder.h"
#include "meetings/capture/ScreenRecorderError.h"
#include "platform/fake/FakeFrameSource.h"
#include "platform/fake/FakeMovieWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// One thing that happens to a running recorder, in the order of a row.
struct Step
{
    enum Kind {
        Frame, // a frame captured `value` ms after the first one could have been
        Audio, // a chunk of `value` bytes, each byte the chunk's number among the chunks
        AudioAt, // a chunk of 640 bytes (20 ms) recorded `value` ms after the first frame could have been
        RefuseAudioCall, // the writer refuses its `value`-th audio append (from 0)
        FailWriterAfterFrames, // the writer fails once it took `value` frames
        CaptureFails,
        FinishFails,
        BeginStop, // stop() is called; the row goes on before it is awaited
        EndPictureAt, // the sound ended `value` ms after the first frame could have been
    };
    Kind kind;
    // Kinds that need no number, such as CaptureFails or BeginStop, leave this at 0 and the loop
    // does not read it.
    int value = 0;
};

// An audio chunk the writer must have taken: which chunk, how many of its bytes, when.
struct Written
{
    // Counts from 0 over Audio and AudioAt steps together, including chunks that are dropped, cut
    // or refused. Since each byte of a chunk holds this number, chunk 0 consists of zero bytes and
    // looks the same as silence; rows that expect silence therefore give 0 here too.
    int chunk;
    // The length after cutting. Sound runs at 32 bytes a millisecond, so 640 bytes last 20 ms and
    // 320 bytes last 10 ms.
    int bytes;
    // Measured from the first frame, not from the capture clock's own start.
    qint64 timeUs;
};

} // namespace

// The lists travel through QTest's columns as meta types. The macro specialises a Qt template and
// so has to stand at global scope, which is why the unnamed namespace is closed before it and
// opened again after it.
Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Written>)

namespace {

// The capture clock does not start at zero: the movie's times must.
constexpr nanoseconds captureEpoch = 7'300ms;

QString moviePath(const QTemporaryDir& folder)
{
    return folder.filePath(u"Meeting 2026-12-13 09.30.mp4"_s);
}

// Leaves 14 bytes at the path, so that a test can tell whether the recorder removes or replaces a
// file it finds there.
void createFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("an older movie"), 14);
}

} // namespace

class TestScreenRecorder : public QObject
{
    Q_OBJECT

private slots:
    // The first two columns set the scene and the other three are the expected outcome. `movie`
    // stands for two things at once: stop() returns the path, and a file exists there.
    void writesFramesAndAudioFromTheFirstFrame_data()
    {
        QTest::addColumn<bool>("fileBefore");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QList<qint64>>("videoMs");
        QTest::addColumn<QList<Written>>("audio");
        QTest::addColumn<bool>("movie");

        using S = Step;
        // Chunks 0 and 1 are dropped, so chunk 2 opens the sound at 0. It ends at 20 ms, later
        // than the only frame, and that is where the second picture time comes from.
        QTest::newRow("audio before the first frame is not written")
            << false << QList<Step> {{S::Audio, 640}, {S::Audio, 640}, {S::Frame, 0}, {S::Audio, 640}}
            << QList<qint64> {0, 20} << QList<Written> {{2, 640, 0}} << true;
        // Sound without a recording time simply follows the sound before it. The chunks therefore
        // start at 0, 20 and 40 ms, although two of them were handed over after the frame at 100
        // ms. The sound ends at 60 ms, before that frame, so no picture is repeated.
        QTest::newRow("three 640-byte chunks are 20 ms apart")
            << false << QList<Step> {{S::Frame, 0}, {S::Audio, 640}, {S::Frame, 100}, {S::Audio, 640}, {S::Audio, 640}}
            << QList<qint64> {0, 100} << QList<Written> {{0, 640, 0}, {1, 640, 20'000}, {2, 640, 40'000}} << true;
        // A sample takes two bytes. The single byte yields none, so nothing is written for it and
        // the sound position stays at 0 for the chunk that follows.
        QTest::newRow("one byte is no sample") << false << QList<Step> {{S::Frame, 0}, {S::Audio, 1}, {S::Audio, 640}}
                                               << QList<qint64> {0, 20} << QList<Written> {{1, 640, 0}} << true;
        // The odd last byte is dropped rather than carried over. Carried over, it would put a byte
        // of chunk 0 at the head of chunk 1 and shift each later sample by one byte.
        QTest::newRow("641 bytes are 320 samples, and the next chunk stays aligned")
            << false << QList<Step> {{S::Frame, 0}, {S::Audio, 641}, {S::Audio, 640}} << QList<qint64> {0, 40}
            << QList<Written> {{0, 640, 0}, {1, 640, 20'000}} << true;
        // Call 1 is the second append. Its refusal does not move the sound position, so chunk 2
        // takes the place at 20 ms; its 320 bytes last 10 ms, and the picture is held until 30 ms.
        QTest::newRow("a refused chunk leaves no gap")
            << false
            << QList<Step> {{S::RefuseAudioCall, 1}, {S::Frame, 0}, {S::Audio, 640}, {S::Audio, 640}, {S::Audio, 320}}
            << QList<qint64> {0, 30} << QList<Written> {{0, 640, 0}, {2, 320, 20'000}} << true;
        // Sound that carries its recording time is placed at it, on the picture's
        // clock. Where the sound runs past the last frame, that picture is
        // shown again where the sound ends.
        QTest::newRow("timed sound from before the first frame is cut at it")
            << false << QList<Step> {{S::AudioAt, -30}, {S::Frame, 0}, {S::AudioAt, -10}, {S::AudioAt, 10}}
            << QList<qint64> {0, 30} << QList<Written> {{1, 320, 0}, {2, 640, 10'000}} << true;
        // The sound track has no gaps: a stretch left out would pull the
        // sound after it ahead of its picture. Silence takes its place.
        QTest::newRow("a refused timed chunk leaves silence")
            << false
            << QList<Step> {{S::RefuseAudioCall, 1}, {S::Frame, 0}, {S::AudioAt, 0}, {S::AudioAt, 20}, {S::AudioAt, 40}}
            << QList<qint64> {0, 60} << QList<Written> {{0, 640, 0}, {0, 640, 20'000}, {2, 640, 40'000}} << true;
        // Chunk 0 covers 0 to 20 ms and chunk 1 starts at 100 ms. The 80 ms between them become 80
        // × 32 = 2560 zero bytes, written as one chunk at 20 ms.
        QTest::newRow("a stretch without timed sound is silence")
            << false << QList<Step> {{S::Frame, 0}, {S::AudioAt, 0}, {S::AudioAt, 100}} << QList<qint64> {0, 120}
            << QList<Written> {{0, 640, 0}, {0, 2560, 20'000}, {1, 640, 100'000}} << true;
        // Chunk 1 covers 10 to 30 ms, but sound is already written up to 20 ms. Its first 10 ms
        // are cut off and the remaining 320 bytes go in at 20 ms, so no moment is heard twice.
        QTest::newRow("timed sound over sound already written is cut")
            << false << QList<Step> {{S::Frame, 0}, {S::AudioAt, 0}, {S::AudioAt, 10}} << QList<qint64> {0, 30}
            << QList<Written> {{0, 640, 0}, {1, 320, 20'000}} << true;
        // An encoder that starts slowly hands over the first frame after the
        // sound recorded with it.
        QTest::newRow("timed sound that comes before the first frame waits for it")
            << false << QList<Step> {{S::AudioAt, -10}, {S::AudioAt, 10}, {S::Frame, 0}, {S::AudioAt, 30}}
            << QList<qint64> {0, 50} << QList<Written> {{0, 320, 0}, {1, 640, 10'000}, {2, 640, 30'000}} << true;
        // The sound track starts with the picture even though the first chunk comes later: 480 ms
        // of silence make 480 × 32 = 15360 bytes. The chunk then ends at 500 ms, where the picture
        // of 100 ms is shown once more.
        QTest::newRow("the last picture is held until the sound ends")
            << false << QList<Step> {{S::Frame, 0}, {S::Frame, 100}, {S::AudioAt, 480}} << QList<qint64> {0, 100, 500}
            << QList<Written> {{0, 15360, 0}, {0, 640, 480'000}} << true;
        // A frame captured after the sound ended, still on its way when it
        // did, would make the picture outlast the sound. It comes after the
        // end is told: whether one already queued is written before the end
        // reaches the writer's thread is up to the threads.
        QTest::newRow("frames captured after the sound ended are left out")
            << false << QList<Step> {{S::Frame, 0}, {S::AudioAt, 0}, {S::EndPictureAt, 50}, {S::Frame, 100}}
            << QList<qint64> {0, 20} << QList<Written> {{0, 640, 0}} << true;
        // The task from stop() is not awaited until the row is over, so the later frame and chunk
        // arrive while stopping is under way. The picture at 20 ms is the repeated first one, not
        // the frame of 100 ms.
        QTest::newRow("after stop() began, frames and chunks are ignored")
            << false << QList<Step> {{S::Frame, 0}, {S::Audio, 640}, {S::BeginStop}, {S::Frame, 100}, {S::Audio, 640}}
            << QList<qint64> {0, 20} << QList<Written> {{0, 640, 0}} << true;
        QTest::newRow("stop before any frame: no movie")
            << false << QList<Step> {{S::Audio, 640}} << QList<qint64> {} << QList<Written> {} << false;
        // A file from an earlier recording must not pass for the result of this one, so it is gone
        // after a recording without frames.
        QTest::newRow("stop before any frame: no movie, also where one lay before")
            << true << QList<Step> {} << QList<qint64> {} << QList<Written> {} << false;
        QTest::newRow("a file that lay there is replaced by the movie")
            << true << QList<Step> {{S::Frame, 0}} << QList<qint64> {0} << QList<Written> {} << true;
        // Only the picture ends with the capture error. The chunk handed over afterwards is still
        // written, and as it ends at 20 ms, long before the last frame, no picture is added.
        QTest::newRow("a capture error after 2 s keeps what was written")
            << false << QList<Step> {{S::Frame, 0}, {S::Frame, 2000}, {S::CaptureFails}, {S::Audio, 640}}
            << QList<qint64> {0, 2000} << QList<Written> {{0, 640, 0}} << true;
        // What the writer wrote before it failed, or before its finish ran out of time, still plays.
        QTest::newRow("a writer that failed while recording keeps what it wrote")
            << false << QList<Step> {{S::FailWriterAfterFrames, 1}, {S::Frame, 0}, {S::Frame, 100}} << QList<qint64> {0}
            << QList<Written> {} << true;
        QTest::newRow("a movie the writer cannot complete keeps what it wrote")
            << false << QList<Step> {{S::FinishFails}, {S::Frame, 0}} << QList<qint64> {0} << QList<Written> {} << true;
        // With nothing taken by the writer there is nothing to play, so stop() returns no path,
        // unlike in the two rows before, where one frame was enough to keep the file.
        QTest::newRow("a writer that failed before its first frame leaves no file")
            << false << QList<Step> {{S::FailWriterAfterFrames, 0}, {S::Frame, 0}, {S::Frame, 100}} << QList<qint64> {}
            << QList<Written> {} << false;
    }

    void writesFramesAndAudioFromTheFirstFrame()
    {
        QFETCH(bool, fileBefore);
        QFETCH(QList<Step>, steps);
        QFETCH(QList<qint64>, videoMs);
        QFETCH(QList<Written>, audio);
        QFETCH(bool, movie);

        QTemporaryDir folder;
        const QString path = moviePath(folder);
        if (fileBefore) {
            createFile(path);
        }
        auto source = std::make_unique<FakeFrameSource>();
        auto writer = std::make_unique<FakeMovieWriter>();
        // Taken before the move, because the unique pointers are empty afterwards. The fakes now
        // belong to the recorder, which stays alive until the end of the test.
        FakeFrameSource& capture = *source;
        FakeMovieWriter& movieWriter = *writer;
        ScreenRecorder recorder(path, std::move(source), std::move(writer));
        QVERIFY(!CoroutineTesting::outcomeOf(recorder.start()).threw());

        // Filled only by a BeginStop step. It keeps the running task so that later steps can meet
        // a recorder that is already stopping.
        std::optional<QCoro::Task<std::optional<QString>>> stopping;
        int chunks = 0;
        for (const Step& step : steps) {
            switch (step.kind) {
            case Step::Frame:
                capture.deliverFrame(captureEpoch + milliseconds(step.value));
                break;
            case Step::Audio:
                // The number goes up even if the recorder drops the chunk, so an expected chunk
                // number is its position among the row's audio steps.
                recorder.appendAudio(QByteArray(step.value, char(chunks++)));
                break;
            case Step::AudioAt:
                recorder.appendAudio(QByteArray(640, char(chunks++)), captureEpoch + milliseconds(step.value));
                break;
            case Step::RefuseAudioCall:
                movieWriter.refuseAudioCall(step.value);
                break;
            case Step::FailWriterAfterFrames:
                movieWriter.failAfterFrames(step.value);
                break;
            case Step::CaptureFails:
                capture.fail();
                break;
            case Step::FinishFails:
                movieWriter.setFinishSucceeds(false);
                break;
            case Step::BeginStop:
                stopping = recorder.stop();
                break;
            case Step::EndPictureAt:
                recorder.endPicture(captureEpoch + milliseconds(step.value));
                break;
            }
        }
        // stop() is called once per row: either the task begun by BeginStop is awaited, or a new
        // one is started here. The writer's records are read only after this, when the recording
        // has ended.
        const TaskOutcome<std::optional<QString>> stopped =
            TaskTesting::await(stopping ? std::move(*stopping) : recorder.stop());

        // Two optionals are nested here. The outer one is filled when the task returned a value;
        // the inner one is empty when there is no movie.
        QVERIFY(stopped.value);
        QCOMPARE(*stopped.value, movie ? std::optional(path) : std::nullopt);
        QCOMPARE(QFile::exists(path), movie);
        QVERIFY(!capture.isCapturing());

        QList<qint64> writtenVideoMs;
        for (nanoseconds time : movieWriter.videoTimes()) {
            writtenVideoMs.append(duration_cast<milliseconds>(time).count());
        }
        QCOMPARE(writtenVideoMs, videoMs);
        const QList<FakeMovieWriter::AudioChunk> chunksWritten = movieWriter.audioChunks();
        QCOMPARE(chunksWritten.size(), audio.size());
        // The sizes were compared first, so the index fits both lists.
        for (qsizetype i = 0; i < audio.size(); ++i) {
            QCOMPARE(chunksWritten[i].pcm, QByteArray(audio[i].bytes, char(audio[i].chunk)));
            QCOMPARE(duration_cast<microseconds>(chunksWritten[i].time).count(), audio[i].timeUs);
        }
    }

    void recordsTheDisplayAreaAtItsRecordingSize()
    {
        QTemporaryDir folder;
        auto source = std::make_unique<FakeFrameSource>();
        auto writer = std::make_unique<FakeMovieWriter>();
        // A display to the right of another one, so its origin is not 0. The capture must get the
        // whole rectangle, while the writer needs only its size.
        source->setDisplayArea(QRect(1920, 0, 1366, 768));
        FakeFrameSource& capture = *source;
        FakeMovieWriter& movieWriter = *writer;
        ScreenRecorder recorder(moviePath(folder), std::move(source), std::move(writer));

        QVERIFY(!CoroutineTesting::outcomeOf(recorder.start()).threw());

        QCOMPARE(capture.startedAreas(), QList<QRect> {QRect(1920, 0, 1366, 768)});
        QCOMPARE(movieWriter.openings().size(), 1);
        QCOMPARE(movieWriter.openings()[0].path, moviePath(folder));
        QCOMPARE(movieWriter.openings()[0].pictureSize, QSize(1366, 768));
        // 2560 / 1366 is about 1.874, which turns 768 into 1439.3; cut to a whole number and then
        // to an even one, that is 1438.
        QCOMPARE(movieWriter.openings()[0].movieSize, QSize(2560, 1438));
        TaskTesting::await(recorder.stop());
    }

    // The kind is a plain int column, cast back to the enum where the error is rebuilt. An older
    // file lies at the path in each row, and `earlierFileStays` tells whether it outlives the
    // failed start.
    void failedStartSaysWhyAndLeavesNoMovie_data()
    {
        QTest::addColumn<std::optional<QRect>>("display");
        QTest::addColumn<bool>("writerOpens");
        QTest::addColumn<bool>("captureStarts");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("earlierFileStays");

        const QString noDisplay = u"No display is available to record."_s;
        const std::optional<QRect> screen = QRect(0, 0, 1920, 1080);
        // Without a display nothing is written, so nothing that lay there is removed.
        QTest::newRow("no display") << std::optional<QRect>() << true << true << int(ScreenRecorderError::NoDisplay)
                                    << noDisplay << true;
        QTest::newRow("an empty display") << std::optional<QRect>(QRect(0, 0, 0, 0)) << true << true
                                          << int(ScreenRecorderError::NoDisplay) << noDisplay << true;
        QTest::newRow("the file cannot be written") << screen << false << true << int(ScreenRecorderError::WriterFailed)
                                                    << u"The recording file could not be created."_s << false;
        QTest::newRow("the capture does not start")
            << screen << true << false << int(ScreenRecorderError::Unavailable)
            << u"Screen recording could not start. Check that the desktop runs on an X display that can be captured, then try again."_s
            << false;
    }

    void failedStartSaysWhyAndLeavesNoMovie()
    {
        QFETCH(std::optional<QRect>, display);
        QFETCH(bool, writerOpens);
        QFETCH(bool, captureStarts);
        QFETCH(int, kind);
        QFETCH(QString, description);
        QFETCH(bool, earlierFileStays);

        QTemporaryDir folder;
        createFile(moviePath(folder));
        auto source = std::make_unique<FakeFrameSource>();
        auto writer = std::make_unique<FakeMovieWriter>();
        source->setDisplayArea(display);
        source->setStartSucceeds(captureStarts);
        writer->setOpenSucceeds(writerOpens);
        FakeFrameSource& capture = *source;
        ScreenRecorder recorder(moviePath(folder), std::move(source), std::move(writer));

        const std::optional<ScreenRecorderError> error =
            CoroutineTesting::outcomeOf(recorder.start()).as<ScreenRecorderError>();

        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->description(), description);
        // The kind alone determines the error: one built from the same kind must compare equal.
        QCOMPARE(*error, ScreenRecorderError(ScreenRecorderError::Kind(kind)));
        QVERIFY(!capture.isCapturing());
        // Stopping after a failed start is allowed and returns no movie. The file is checked after
        // it, so stop() must not remove a file that the failed start left alone.
        QCOMPARE(*TaskTesting::await(recorder.stop()).value, std::nullopt);
        QCOMPARE(QFile::exists(moviePath(folder)), earlierFileStays);
    }

    void droppedWhileStoppingStillCompletesTheMovie()
    {
        QTemporaryDir folder;
        auto source = std::make_unique<FakeFrameSource>();
        FakeFrameSource& capture = *source;
        auto recorder =
            std::make_unique<ScreenRecorder>(moviePath(folder), std::move(source), std::make_unique<FakeMovieWriter>());
        QVERIFY(!CoroutineTesting::outcomeOf(recorder->start()).threw());
        capture.deliverFrame(captureEpoch);

        QCoro::Task<std::optional<QString>> stopping = recorder->stop();
        // Destroys the recorder while its stop() task is still held here. The task must be able to
        // finish the movie without the object it was called on.
        recorder.reset();

        QCOMPARE(*TaskTesting::await(std::move(stopping)).value, std::optional(moviePath(folder)));
        QVERIFY(QFile::exists(moviePath(folder)));
    }

    void droppedUnstoppedLeavesNoFile()
    {
        QTemporaryDir folder;
        auto source = std::make_unique<FakeFrameSource>();
        FakeFrameSource& capture = *source;
        {
            ScreenRecorder recorder(moviePath(folder), std::move(source), std::make_unique<FakeMovieWriter>());
            QVERIFY(!CoroutineTesting::outcomeOf(recorder.start()).threw());
            capture.deliverFrame(captureEpoch);
            QVERIFY(capture.isCapturing());
        }
        QVERIFY(!QFile::exists(moviePath(folder)));
    }
};

TAMSO_TEST_GUILESS_MAIN(TestScreenRecorder)
#include "TestScreenRecorder.moc"
