/*
 * Checks the pipe that takes sound chunks and passes them to a speech client and to a movie.
 * Without a client it holds the newest 2000 chunks; attaching one sends the held chunks first and
 * reports the number of the first, counted since the last reset. Chunks carry their index in their
 * bytes, so comparing lists shows loss, repeats and wrong order at once. The tests run the pipe on
 * their own thread, except the last, which moves it to another.
 */
#include "FakeDictationPipeline.h"
#include "StartedTask.h"
#include "TestMain.h"
#include "meetings/capture/MeetingAudioPipe.h"
#include "meetings/capture/ScreenRecorder.h"
#include "platform/fake/FakeFrameSource.h"
#include "platform/fake/FakeMovieWriter.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The index fills the first bytes and the rest stay zero, so two chunks are equal only if their
// indexes are.
QByteArray numberedChunk(int index)
{
    QByteArray bytes(640, '\0');
    std::memcpy(bytes.data(), &index, sizeof index);
    return bytes;
}

// Both ends are included. With last below first the list is empty, which the "none" row needs:
// chunks(0, -1).
QList<QByteArray> chunks(int first, int last)
{
    QList<QByteArray> made;
    for (int index = first; index <= last; ++index)
        made.append(numberedChunk(index));
    return made;
}

// Runs the event loop while waiting, because the work behind the future may be queued to this very
// thread, where a plain blocking wait would hold it up. For void there is no result to fetch.
template<typename T>
T resultOf(QFuture<T> future)
{
    QTest::qWaitFor([&] { return future.isFinished(); }, 5000);
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

} // namespace

class TestMeetingAudioPipe : public QObject
{
    Q_OBJECT

private slots:
    void holds_data();
    void holds();
    void detachKeepsWhatIsHeld();
    void movieGetsEveryChunk();
    void onTheSpeechThread();
};

void TestMeetingAudioPipe::holds_data()
{
    QTest::addColumn<int>("pushed");
    QTest::addColumn<int>("firstSent");

    QTest::newRow("none") << 0 << 0;
    QTest::newRow("a few") << 3 << 0;
    QTest::newRow("exactly the limit") << 2000 << 0;
    QTest::newRow("one more: the oldest goes") << 2001 << 1;
    // 5000 - 2000 = 3000 chunks have been dropped, so number 3000 is the oldest one left.
    QTest::newRow("5000") << 5000 << 3000;
}

void TestMeetingAudioPipe::holds()
{
    QFETCH(int, pushed);
    QFETCH(int, firstSent);
    MeetingAudioPipe pipe;
    QStringList log;
    auto client =
        std::make_shared<FakeSpeechClient>(log, RealtimeTranscriptionOptions(), SonioxRealtimeClient::Callbacks());
    for (int index = 0; index < pushed; ++index)
        pipe.push(numberedChunk(index));
    // Starts at -1 so that a stored 0 can be told from nothing stored.
    const auto firstChunk = std::make_shared<std::atomic<qint64>>(-1);
    QCOMPARE(resultOf(pipe.attach(client, firstChunk)), qint64(firstSent));
    QCOMPARE(firstChunk->load(), qint64(firstSent));
    QCOMPARE(client->audio, chunks(firstSent, pushed - 1));

    // Attached, chunks go straight on, after the held ones.
    pipe.push(numberedChunk(pushed));
    QCOMPARE(client->audio.last(), numberedChunk(pushed));
    // A reset starts the count again and lets the client go.
    resultOf(pipe.reset());
    pipe.push(numberedChunk(0));
    // The held chunks plus the one pushed while attached. The push after the reset must not show
    // up here: for 5000 pushed that makes 2000 + 1.
    QCOMPARE(client->audio.size(), pushed - firstSent + 1);
    QCOMPARE(resultOf(pipe.attach(client)), 0);
}

void TestMeetingAudioPipe::detachKeepsWhatIsHeld()
{
    MeetingAudioPipe pipe;
    QStringList log;
    auto first =
        std::make_shared<FakeSpeechClient>(log, RealtimeTranscriptionOptions(), SonioxRealtimeClient::Callbacks());
    auto second =
        std::make_shared<FakeSpeechClient>(log, RealtimeTranscriptionOptions(), SonioxRealtimeClient::Callbacks());
    resultOf(pipe.attach(first));
    for (int index = 0; index < 250; ++index)
        pipe.push(numberedChunk(index));
    // A null client detaches: from here on chunks are held again, and the count runs on at 250
    // instead of starting over.
    resultOf(pipe.attach(nullptr));
    for (int index = 250; index < 350; ++index)
        pipe.push(numberedChunk(index));
    // Detaching again keeps them.
    QCOMPARE(resultOf(pipe.attach(nullptr)), 250);
    QCOMPARE(resultOf(pipe.attach(second)), 250);
    QCOMPARE(first->audio, chunks(0, 249));
    QCOMPARE(second->audio, chunks(250, 349));
}

void TestMeetingAudioPipe::movieGetsEveryChunk()
{
    QTemporaryDir folder;
    auto source = std::make_unique<FakeFrameSource>();
    auto writer = std::make_unique<FakeMovieWriter>();
    // The references are taken before the pointers move into the recorder, and stay valid as long
    // as it lives.
    FakeFrameSource& frames = *source;
    FakeMovieWriter& movie = *writer;
    auto screen = std::make_shared<ScreenRecorder>(folder.filePath(u"m.mp4"_s), std::move(source), std::move(writer));
    auto started = startTask(screen->start());
    QTest::qWaitFor([&] { return started->finished; }, 5000);
    QVERIFY(!started->error);
    frames.deliverFrame(0ms);
    QTest::qWaitFor([&] { return !movie.videoTimes().isEmpty(); }, 5000);

    MeetingAudioPipe pipe;
    QStringList log;
    auto client =
        std::make_shared<FakeSpeechClient>(log, RealtimeTranscriptionOptions(), SonioxRealtimeClient::Callbacks());
    // Set before the first push, since the movie is to get chunks 0 to 2 while the pipe still
    // holds them for a client.
    resultOf(pipe.setRecorder(screen));
    // Held or sent, the movie has them all, in order.
    for (int index = 0; index < 3; ++index)
        pipe.push(numberedChunk(index));
    resultOf(pipe.attach(client));
    for (int index = 3; index < 6; ++index)
        pipe.push(numberedChunk(index));
    QTest::qWaitFor([&] { return movie.audioChunks().size() == 6; }, 5000);
    QList<QByteArray> written;
    // The loop variable hides the helper function of the same name inside this loop.
    for (const FakeMovieWriter::AudioChunk& numberedChunk : movie.audioChunks())
        written.append(numberedChunk.pcm);
    QCOMPARE(written, chunks(0, 5));
    QCOMPARE(client->audio, chunks(0, 5));
    auto stopped = startTask(screen->stop());
    QTest::qWaitFor([&] { return stopped->finished; }, 5000);
}

void TestMeetingAudioPipe::onTheSpeechThread()
{
    // Attach, reset and the movie are queued to the pipe's thread behind the
    // pushes already made there: a client never gets a chunk twice or out of order.
    QThread speechIo;
    speechIo.start();
    // Made without a parent, because an object with one cannot be moved to another thread.
    auto* pipe = new MeetingAudioPipe;
    pipe->moveToThread(&speechIo);
    QStringList log;
    auto client =
        std::make_shared<FakeSpeechClient>(log, RealtimeTranscriptionOptions(), SonioxRealtimeClient::Callbacks());
    QMetaObject::invokeMethod(pipe, [pipe] {
        for (int index = 0; index < 10; ++index)
            pipe->push(numberedChunk(index));
    });
    const QFuture<qint64> attached = pipe->attach(client);
    QMetaObject::invokeMethod(pipe, [pipe] {
        for (int index = 10; index < 20; ++index)
            pipe->push(numberedChunk(index));
    });
    QCOMPARE(resultOf(attached), 0);
    // The reset runs behind the second batch of pushes. Once it is done, all 20 chunks have been
    // handled and the client's list can be read from this thread.
    resultOf(pipe->reset());
    QCOMPARE(client->audio, chunks(0, 19));
    // The thread must have ended before the pipe is deleted, as the pipe belongs to it.
    speechIo.quit();
    speechIo.wait();
    delete pipe;
}

TAMSO_TEST_GUILESS_MAIN(TestMeetingAudioPipe)
#include "TestMeetingAudioPipe.moc"
