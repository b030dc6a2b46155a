/*
 * Drives a meeting recorder against a fake clock, speech clients, audio mixer, capture backend and
 * screen frames, and checks its phase, its live line and the record that a stop returns. A test
 * that needs the recorder builds its own fixture, so no state passes from one test to the next.
 * Failures and held steps are set up before the step that meets them runs. Session events reach
 * the recorder through the event loop, so tests settle after reporting words or a loss, and timers
 * fire when the test advances the clock. Audio goes in as numbered chunks of 20 ms, which ties a
 * chunk's index to a time in the meeting.
 */
#include "RecorderFixture.h"
#include "TestMain.h"
#include "meetings/capture/MeetingCaptureTexts.h"
#include "meetings/capture/MeetingMovie.h"
#include "meetings/capture/MeetingTranscript.h"
#include "platform/AudioCaptureBackend.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <cstring>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Builds a token that is already final, as reportFinalTokens() expects. Times are milliseconds
// from the start of the session's own audio, not of the meeting; the recorder shifts them for a
// session that opened later.
SonioxResult::Token token(QString text, std::optional<QString> speaker, qint64 startMs, qint64 endMs,
                          std::optional<QString> language = std::nullopt)
{
    return SonioxResult::Token {
        .text = std::move(text),
        .isFinal = true,
        .speaker = std::move(speaker),
        .startMs = startMs,
        .endMs = endMs,
        .language = std::move(language),
    };
}

// Fills a chunk with its index modulo 128, so that chunks can be told apart cheaply. Chunk 150
// holds the byte 22, the same as chunk 22; a test that must tell such chunks apart uses
// numberedChunk().
QByteArray chunk(int index)
{
    return QByteArray(640, char(index & 0x7f));
}

// Mixes `count` chunks from `first` on, each dominated by `source`.
void mix(FakeAudioMixer& mixer, qint64 first, qint64 count, RealtimeAudioMixer::Source source)
{
    // The range is half open: first 150 and count 100 mix the chunks 150 to 249.
    for (qint64 index = first; index < first + count; ++index)
        mixer.mix(index, source, chunk(int(index)));
}

// A chunk that carries its place in the meeting.
QByteArray numberedChunk(qint64 index)
{
    // The index takes the first eight bytes in the machine's own byte order and the rest stays
    // zero. Unlike chunk(), the number does not wrap, so lost, repeated or reordered chunks show
    // up in long runs.
    QByteArray pcm(640, '\0');
    std::memcpy(pcm.data(), &index, sizeof index);
    return pcm;
}

// Reverses numberedChunk(). The chunk must hold at least eight bytes; memcpy reads them without
// any demand on the alignment of the byte array's data.
qint64 chunkNumber(const QByteArray& pcm)
{
    qint64 index = -1;
    std::memcpy(&index, pcm.constData(), sizeof index);
    return index;
}

// The reason given with a lost session. The live line does not show it: while the recorder waits
// to reopen it says that it is reconnecting, and later it shows the reason of the failed attempt.
const QString dropped = u"The speech connection was interrupted."_s;

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot once per row
// when a slot of the same name with _data supplies rows.
class TestMeetingRecorder : public QObject
{
    Q_OBJECT

private slots:
    void startsInOrder();
    void failedStart_data();
    void failedStart();
    void screenThatCannotStart();
    void stopOutcomes_data();
    void stopOutcomes();
    void titles_data();
    void titles();
    void sessionsAndLanguages();
    void reconnectBacksOffThenKeepsTrying();
    void transcriptionComesBackAfterALongOutage();
    void reconnectStartsAgainAfterSuccess();
    void aLossMidSpeechHoldsTheRestForTheNextSession();
    void voiceWhileNoSessionListens_data();
    void voiceWhileNoSessionListens();
    void staleSessionsChangeNothing();
    void reopenNeverEntersTheNextRecording();
    void lateSessionIsCancelled();
    void lossWhileStartingIsReopened();
    void reopenedSessionKeepsItsPlace();
    void lastWordsReachTheRecord();
    void stopDuringStart_data();
    void stopDuringStart();
    void secondStopReturnsTheFirstsRecord();
    void movieNames();
    void liveLine_data();
    void liveLine();
    void timeline();
};

// Pins the order of a start. The credential and the connection come before any capture, and the
// start sound comes last, once the microphone runs.
void TestMeetingRecorder::startsInOrder()
{
    RecorderFixture f;
    f.settings.settings.setMeetingsRecordScreen(true);
    QSignalSpy phases(&f.recorder, &MeetingRecorder::phaseChanged);
    f.startRecording();

    QCOMPARE(f.recorder.phase(), MeetingRecorder::Phase(MeetingRecorder::Phase::Recording));
    // The whole log is compared, so an extra step fails the test as surely as a missing or
    // misplaced one.
    QCOMPARE(f.log(), (QStringList {u"mint meeting"_s, u"client with temp:key"_s, u"client start"_s, u"mixer"_s,
                                    u"system audio"_s, u"screen"_s, u"microphone"_s, u"sound start-recording"_s}));
    QVERIFY(f.badgeShowing());
    QVERIFY(f.recorder.isScreenRecording());
    // With no language chosen the service is left to detect it, without a lock, and speakers are
    // told apart.
    QCOMPARE(f.pipeline.client().options,
             (RealtimeTranscriptionOptions {
                 .languageCode = std::nullopt, .languageLock = false, .speakerDiarization = true}));
    QCOMPARE(f.recorder.startedAt(), f.clock.now());
    QVERIFY(f.pipeline.isCapturing());

    // The session is attached: mixed audio reaches it.
    mix(*f.pipeline.mixers.back(), 0, 3, RealtimeAudioMixer::Source::microphone);
    // No settle is needed here: mixed chunks go to the attached session within the call to mix().
    QCOMPARE(f.pipeline.client().audio.size(), 3);
    // A second start while recording changes nothing.
    f.startRecording(u"Other"_s);
    // Neither a new session nor the new title may come from the second start.
    QCOMPARE(f.pipeline.clients.size(), 1u);
    QCOMPARE(f.recorder.title(), u"Meeting"_s);
    f.stopRecording();
}

void TestMeetingRecorder::failedStart_data()
{
    // The rows follow the order of the start, so each later row leaves more behind that the
    // failure has to undo.
    QTest::addColumn<QString>("step");

    QTest::newRow("credential") << u"mint"_s;
    QTest::newRow("connection") << u"client"_s;
    QTest::newRow("system audio") << u"system"_s;
    QTest::newRow("microphone") << u"microphone"_s;
}

// Fails one step of the start and checks that the steps before it are undone, that the user is
// told once and that the recorder returns to idle by itself.
void TestMeetingRecorder::failedStart()
{
    QFETCH(QString, step);
    RecorderFixture f;
    f.settings.settings.setMeetingsRecordScreen(true);
    const QString reason = u"It broke."_s;
    // The microphone's failure is also left pending, unlike the others, so that the test can write
    // movie frames before the error arrives.
    if (step == "mint"_L1)
        f.pipeline.mintStep.error = reason;
    else if (step == "client"_L1)
        f.pipeline.prepareClient = [&](FakeSpeechClient& client) {
            client.startStep.error = reason;
        };
    else if (step == "system"_L1)
        f.pipeline.backend.outcomes[FakeAudioCaptureBackend::output].error =
            AudioRecordingError(AudioRecordingError::NoSuchDevice, reason);
    else
        f.pipeline.backend.outcomes[QString()] = {AudioRecordingError(AudioRecordingError::NoSuchDevice, reason), true};
    // The start runs as a task because the microphone row has to act while it is still waiting.
    auto started = startTask(f.recorder.start(std::nullopt, u"manual"_s, std::nullopt));
    if (step == "microphone"_L1) {
        // The movie has begun when the microphone fails: what was written goes.
        QVERIFY(QTest::qWaitFor([&] { return f.log().contains(u"microphone"_s); }, 5000));
        // The movie file must exist before the microphone fails, otherwise the check that it is
        // removed would prove nothing. Hence the wait for a written frame and the check that the
        // file is there.
        f.frames->deliverFrame(0ms);
        f.frames->deliverFrame(100ms);
        QVERIFY(QTest::qWaitFor([&] { return !f.movieWriter->videoTimes().isEmpty(); }, 5000));
        QVERIFY(QFile::exists(f.moviePaths.first()));
        f.pipeline.backend.finishStarts(QString());
    }
    QVERIFY(QTest::qWaitFor([&] { return started->finished; }, 5000));
    f.settle();

    // The captures say it in their own words.
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Failed);
    QVERIFY(!f.recorder.phase().message().isEmpty());
    // These two steps pass their reason on unchanged, so the text can be compared exactly.
    if (step == "mint"_L1 || step == "client"_L1)
        QCOMPARE(f.recorder.phase().message(), reason);
    QVERIFY(f.prompt->spec());
    QCOMPARE(f.prompt->spec()->title, u"Could not start the meeting recording"_s);
    // The prompt and the phase carry the same message, whichever step failed.
    QCOMPARE(f.prompt->spec()->detail, f.recorder.phase().message());
    QCOMPARE(f.prompt->spec()->primary, u"OK"_s);
    QCOMPARE(f.prompt->spec()->secondary, std::nullopt);
    QCOMPARE(f.prompt->spec()->timeout, std::optional(8.0));
    QVERIFY(!f.pipeline.isCapturing());
    for (const auto& client : f.pipeline.clients)
        QVERIFY(client->cancelled);
    // Neither the start nor the end sound may play, since to the user no recording ever began.
    QVERIFY(!f.log().join(u',').contains(u"sound"_s));
    QVERIFY(!f.badgeShowing());
    QVERIFY(!f.recorder.isScreenRecording());
    // The screen starts after the system audio and before the microphone, so a movie path is
    // handed out in the microphone row and in no other.
    QCOMPARE(f.moviePaths.size(), step == "microphone"_L1 ? 1 : 0);
    for (const QString& path : f.moviePaths)
        QVERIFY(!QFile::exists(path));

    // The failed phase lasts 500 ms: at 499 ms it still holds, and one more millisecond makes the
    // recorder idle.
    f.clock.advance(499ms);
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Failed);
    f.clock.advance(1ms);
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Idle);
    // A stop with nothing running returns no record and does not wait.
    QCOMPARE(f.stopRecording(), std::nullopt);
    // The prompt closes by itself.
    f.clock.advance(8s);
    QVERIFY(!f.prompt->spec());
}

// The screen is the one step of the start that may fail without ending it: the meeting is recorded
// without a movie.
void TestMeetingRecorder::screenThatCannotStart()
{
    RecorderFixture f;
    f.settings.settings.setMeetingsRecordScreen(true);
    f.screenStarts = false;
    f.startRecording();

    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
    QVERIFY(!f.recorder.isScreenRecording());
    // The live line carries a notice at first, which gives way as soon as there are words to show.
    QVERIFY(!f.recorder.liveLine().isEmpty());
    f.pipeline.client().report(u"Speaker 1: hi"_s, QString());
    f.settle();
    QCOMPARE(f.recorder.liveLine(), u"Speaker 1: hi"_s);
    const std::optional<MeetingRecord> record = f.stopRecording();
    QVERIFY(record);
    // The record must not name a movie that was never made.
    QCOMPARE(record->recordingPath, std::nullopt);
}

// A meeting is stored if it has words or a movie. Notes are asked for if it has words, automatic
// analysis is on and the notes service is available; a movie alone is not enough.
void TestMeetingRecorder::stopOutcomes_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("movie");
    QTest::addColumn<bool>("autoAnalyze");
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("notes");

    QTest::newRow("words and movie, notes") << u"Speaker 1: hello there"_s << true << true << true << true << true;
    QTest::newRow("words, notes off") << u"Speaker 1: hello"_s << false << false << true << true << false;
    QTest::newRow("words, no service") << u"Speaker 1: hello"_s << false << true << false << true << false;
    QTest::newRow("nothing said, no movie") << QString() << false << true << true << false << false;
    QTest::newRow("nothing said, a movie") << QString() << true << true << true << true << false;
}

void TestMeetingRecorder::stopOutcomes()
{
    QFETCH(QString, words);
    QFETCH(bool, movie);
    QFETCH(bool, autoAnalyze);
    QFETCH(bool, service);
    QFETCH(bool, stored);
    QFETCH(bool, notes);

    RecorderFixture f;
    f.settings.settings.setMeetingsRecordScreen(movie);
    f.settings.settings.setMeetingsAutoAnalyze(autoAnalyze);
    f.notesAvailable = service;
    f.startRecording();
    if (movie) {
        // Frames are delivered so that the movie has content and its file is there when the record
        // names it.
        f.frames->deliverFrame(0ms);
        f.frames->deliverFrame(100ms);
    }
    if (!words.isEmpty())
        f.pipeline.client().report(words, QString());
    f.settle();
    // The one advance between start and stop, so the usage and the length of the record are both
    // exactly 90 s.
    f.clock.advance(90s);

    const std::optional<MeetingRecord> record = f.stopRecording();
    QCOMPARE(bool(record), stored);
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Idle);
    QCOMPARE(f.recorder.startedAt(), std::nullopt);
    QVERIFY(!f.pipeline.isCapturing());
    // The end sound is the last thing logged, after the captures and the session have been dealt
    // with.
    QVERIFY(f.log().endsWith(u"sound end-recording"_s));
    // The time is reported even for a meeting where nothing was said; it is the settings store
    // that leaves such a meeting out of its sums.
    QCOMPARE(f.usageReported, QList<double> {90.0});
    // The settings store books nothing for a meeting without words.
    QCOMPARE(f.settings.settings.usageSeconds(), words.isEmpty() ? 0.0 : 90.0);
    // Speaker labels count as words: "Speaker 1: hello there" splits at its spaces into four.
    QCOMPARE(f.settings.settings.usageWords(), words.isEmpty() ? 0 : qint64(words.split(u' ').size()));
    QCOMPARE(f.store.meetings().size(), stored ? 1 : 0);
    // A stored meeting is opened for review once; one that is not stored is not opened at all.
    QCOMPARE(f.reviewed.size(), stored ? 1 : 0);
    QCOMPARE(f.notesRequested.size(), notes ? 1 : 0);
    // The badge may stay for a moment after the stop, so the check comes a second later.
    f.clock.advance(1s);
    QVERIFY(!f.badgeShowing());
    if (!record)
        return;
    QCOMPARE(f.store.meetings().first(), *record);
    QCOMPARE(f.reviewed.first(), record->id);
    QCOMPARE(record->transcript, words);
    // The fixture's clock starts at 14:07:30, so with 90 s recorded the end is 14:09:00.
    QCOMPARE(record->startedAt, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 30)));
    QCOMPARE(record->endedAt, record->startedAt.addSecs(90));
    QCOMPARE(record->source, u"manual"_s);
    QCOMPARE(bool(record->recordingPath), movie);
    if (movie) {
        QVERIFY(QFile::exists(*record->recordingPath));
        // The name carries the start of the recording to the minute, with a dot for the colon.
        QCOMPARE(QFileInfo(*record->recordingPath).fileName(), u"Meeting 2026-03-05 14.07.mp4"_s);
    }
}

// A title that is missing, empty or nothing but white space falls back to "Meeting"; otherwise
// white space is cut from both ends.
void TestMeetingRecorder::titles_data()
{
    QTest::addColumn<std::optional<QString>>("given");
    QTest::addColumn<QString>("title");

    QTest::newRow("none") << std::optional<QString>() << u"Meeting"_s;
    QTest::newRow("empty") << std::optional(QString()) << u"Meeting"_s;
    QTest::newRow("blank") << std::optional(u" \n\t"_s) << u"Meeting"_s;
    QTest::newRow("trimmed") << std::optional(u"  Weekly sync\n"_s) << u"Weekly sync"_s;
}

void TestMeetingRecorder::titles()
{
    QFETCH(std::optional<QString>, given);
    QFETCH(QString, title);
    RecorderFixture f;
    f.startRecording(given, u"calendar"_s);
    QCOMPARE(f.recorder.title(), title);
    // Without words there might be nothing to store, and the stop would return no record whose
    // title could be compared.
    f.pipeline.client().report(u"Speaker 1: hi"_s, QString());
    f.settle();
    const std::optional<MeetingRecord> record = f.stopRecording();
    QVERIFY(record);
    QCOMPARE(record->title, title);
    QCOMPARE(record->source, u"calendar"_s);
    // The title stays once the recording is over.
    QCOMPARE(f.recorder.title(), title);
}

// Reports words in two sessions of one recording and checks that the transcript joins them and
// that the language is counted across both.
void TestMeetingRecorder::sessionsAndLanguages()
{
    RecorderFixture f;
    f.startRecording();
    f.pipeline.client().report(u"Speaker 1: hallo"_s, QString());
    f.pipeline.client().reportFinalTokens(
        {token(u"hal"_s, u"1"_s, 0, 100, u"de"_s), token(u"lo"_s, u"1"_s, 100, 200, u"de"_s)});
    f.settle();
    // The loss ends the first session; the second opens after the first wait of 1 s.
    f.pipeline.client().reportError(dropped);
    f.settle();
    f.clock.advance(1s);
    f.settle();
    QCOMPARE(f.pipeline.clients.size(), 2u);
    f.pipeline.client().report(u"Speaker 1: hi\nSpeaker 2: yo"_s, QString());
    f.pipeline.client().reportFinalTokens({token(u"hi"_s, u"1"_s, 0, 100, u"en"_s),
                                           token(u" yo"_s, u"2"_s, 100, 200, u"en"_s),
                                           token(u"!"_s, u"2"_s, 200, 300, QString())});
    // A code longer than any the service has is no language.
    const QString overlong(MeetingTranscript::maxLanguageCodeLength + 1, u'x');
    // Three tokens, one more than German or English has, so the overlong code would win if it were
    // counted.
    f.pipeline.client().reportFinalTokens({token(u"."_s, u"2"_s, 300, 310, overlong),
                                           token(u"."_s, u"2"_s, 310, 320, overlong),
                                           token(u"."_s, u"2"_s, 320, 330, overlong)});
    f.settle();

    const std::optional<MeetingRecord> record = f.stopRecording();
    QVERIFY(record);
    // The sessions' texts are joined with a line break, and a speaker's label is repeated even
    // where the same number goes on.
    QCOMPARE(record->transcript, u"Speaker 1: hallo\nSpeaker 1: hi\nSpeaker 2: yo"_s);
    // Two each: the first met wins; the empty and the overlong languages are not counted.
    QCOMPARE(record->languageCode, std::optional(u"de"_s));
}

// Follows the waits between attempts: 1, 2 and 4 s, then 8 s three times, then 30 s each. Every
// wait is checked from both sides, 1 ms before its end and at its end.
void TestMeetingRecorder::reconnectBacksOffThenKeepsTrying()
{
    RecorderFixture f;
    f.pipeline.prepareClient = [&](FakeSpeechClient& client) {
        // A client is already in the list when it is prepared, so the first session, at size 1,
        // opens and those after it fail.
        if (f.pipeline.clients.size() > 1)
            client.startStep.error = u"No network."_s;
    };
    f.startRecording();
    f.pipeline.client().reportError(dropped);
    f.settle();

    for (const int seconds : {1, 2, 4, 8, 8, 8}) {
        const std::size_t made = f.pipeline.clients.size();
        // During the short waits the line says that it is reconnecting, though the attempt before
        // has failed.
        QCOMPARE(f.recorder.liveLine(), u"Reconnecting transcription…"_s);
        f.clock.advance(std::chrono::seconds(seconds) - 1ms);
        f.settle();
        QCOMPARE(f.pipeline.clients.size(), made);
        f.clock.advance(1ms);
        f.settle();
        QCOMPARE(f.pipeline.clients.size(), made + 1);
    }
    // Six attempts have failed by now, so there are seven clients, and the reason takes the place
    // of the reconnecting line.
    const QString paused = u"Transcription paused - No network."_s;
    QCOMPARE(f.recorder.liveLine(), paused);

    // Then one attempt every 30 s for as long as the recording runs: the
    // reason shows between attempts, "Reconnecting" during one.
    f.pipeline.prepareClient = [&](FakeSpeechClient& client) {
        client.startStep.error = u"Still no network."_s;
        // The ninth client is held so that the line can be read while an attempt is under way; the
        // others fail too quickly for that.
        client.startStep.held = f.pipeline.clients.size() == 9;
    };
    // The number counts clients, the first session included, so attempt 8 finds seven clients and
    // leaves eight.
    for (int attempt = 8; attempt <= 10; ++attempt) {
        f.clock.advance(30s - 1ms);
        f.settle();
        QCOMPARE(f.pipeline.clients.size(), std::size_t(attempt - 1));
        // The start of the line is enough here: before attempt 8 it still gives the old reason,
        // after it the new one.
        QVERIFY(f.recorder.liveLine().startsWith(u"Transcription paused - "_s));
        f.clock.advance(1ms);
        f.settle();
        QCOMPARE(f.pipeline.clients.size(), std::size_t(attempt));
        if (f.pipeline.client().startStep.isWaiting()) {
            QCOMPARE(f.recorder.liveLine(), u"Reconnecting transcription…"_s);
            f.pipeline.client().startStep.release();
            f.settle();
        }
        QCOMPARE(f.recorder.liveLine(), u"Transcription paused - Still no network."_s);
    }
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
    QVERIFY(f.pipeline.isCapturing());
    f.stopRecording();
    // No attempt outlives the recording.
    f.clock.advance(60s);
    f.settle();
    QCOMPARE(f.pipeline.clients.size(), 10u);
}

// Runs a meeting through 90 s without the service, with speech going on, and checks that the next
// session gets the recent audio and that its words land at the right time.
void TestMeetingRecorder::transcriptionComesBackAfterALongOutage()
{
    RecorderFixture f;
    bool refusing = false;
    // The flag is read as each client is prepared, so the test can switch the service off and on
    // without replacing the function.
    f.pipeline.prepareClient = [&](FakeSpeechClient& client) {
        if (refusing)
            client.startStep.error = u"No network."_s;
    };
    f.startRecording();
    FakeAudioMixer& mixer = *f.pipeline.mixers.back();
    // The meeting's audio as it is spoken: 50 chunks a second, each
    // numbered by its place in the meeting.
    qint64 mixed = 0;
    // A second's chunks are mixed before the clock moves on, so a session that opens at the end of
    // that second finds them held. Settling every second lets each attempt run at its own time and
    // not all in one jump.
    const auto speakFor = [&](int seconds) {
        for (int second = 0; second < seconds; ++second) {
            for (int slot = 0; slot < 50; ++slot, ++mixed)
                mixer.mix(mixed, RealtimeAudioMixer::Source::microphone, numberedChunk(mixed));
            f.clock.advance(1s);
            f.settle();
        }
    };
    speakFor(10);
    f.pipeline.client().report(u"Speaker 1: before"_s, QString());
    f.settle();

    // The service refuses for 90 s from the loss, then accepts again.
    refusing = true;
    f.pipeline.client().reportError(dropped);
    f.settle();
    // Attempts fall 1, 3, 7, 15, 23, 31 and 61 s after the loss. With the first session that makes
    // eight clients, and the next attempt is due at 91 s, just after the service accepts again.
    speakFor(90);
    const std::size_t triedWhileDown = f.pipeline.clients.size();
    refusing = false;
    speakFor(40);
    QVERIFY(triedWhileDown > 7);
    // One attempt is enough once the service accepts, and no further one follows in the rest of
    // the 40 s.
    QCOMPARE(f.pipeline.clients.size(), triedWhileDown + 1);
    QCOMPARE(f.recorder.liveLine(), QString());

    // The new session, opened about 100 s into the meeting, hears the 40 s
    // held before it, so words said since the attempt before are not lost;
    // words it hears 1.5 s into its audio sit where they were said.
    FakeSpeechClient& reopened = f.pipeline.client();
    // The session opens 101 s into the meeting, when 5050 chunks have been mixed. With 2000 of
    // them held, its first is about chunk 3050, which is 61 s in; the bounds leave 5 s or so
    // either way.
    const qint64 firstHeard = chunkNumber(reopened.audio.first());
    QVERIFY2(firstHeard * 20 > 100'000 - 45'000 && firstHeard * 20 < 100'000 - 35'000,
             qPrintable(QString::number(firstHeard * 20)));
    reopened.report(u"Speaker 1: after"_s, QString());
    reopened.reportFinalTokens({token(u"after"_s, u"1"_s, 1500, 1900)});
    f.settle();
    const std::optional<MeetingRecord> record = f.stopRecording();
    QVERIFY(record);
    QCOMPARE(record->transcript, u"Speaker 1: before\nSpeaker 1: after"_s);
    // The words before the loss came as text without tokens, so they are in the transcript but
    // make no segment.
    QCOMPARE(record->segments.size(), 1);
    // The session's own times are shifted by the place of its first chunk: if that is chunk 3050,
    // then 1500 ms becomes 62,500 ms.
    QCOMPARE(record->segments.first().startMs, firstHeard * 20 + 1500);
    QCOMPARE(record->segments.first().endMs, firstHeard * 20 + 1900);
}

// Checks that a session that opens clears both the live line and the count behind the waits.
void TestMeetingRecorder::reconnectStartsAgainAfterSuccess()
{
    RecorderFixture f;
    // The second session fails to open, the third opens.
    f.pipeline.prepareClient = [&](FakeSpeechClient& client) {
        if (f.pipeline.clients.size() == 2)
            client.startStep.error = u"No network."_s;
    };
    f.startRecording();
    QStringList lines;
    // Collects the line at every change, since a reason that is replaced at once could not be seen
    // by looking at the line between steps.
    connect(&f.recorder, &MeetingRecorder::liveLineChanged, &f.recorder, [&] { lines.append(f.recorder.liveLine()); });
    f.pipeline.client().reportError(dropped);
    f.settle();
    f.clock.advance(1s);
    f.settle();
    // The attempt at 1 s has failed, so the next is due 2 s later and not a millisecond sooner.
    f.clock.advance(2s - 1ms);
    f.settle();
    QCOMPARE(f.pipeline.clients.size(), 2u);
    f.clock.advance(1ms);
    f.settle();
    QCOMPARE(f.pipeline.clients.size(), 3u);
    // The reason shows briefly after the failure, the next wait brings back the reconnecting line,
    // and the open session empties it.
    QCOMPARE(lines, (QStringList {u"Reconnecting transcription…"_s, u"Transcription paused - No network."_s,
                                  u"Reconnecting transcription…"_s, QString()}));

    // A later loss waits 1 s again: the count started afresh.
    f.pipeline.client().reportError(dropped);
    f.settle();
    // Had the count gone on from the two attempts before, the wait would be 4 s and no fourth
    // client would be there yet.
    f.clock.advance(1s);
    f.settle();
    QCOMPARE(f.pipeline.clients.size(), 4u);
    QCOMPARE(f.recorder.liveLine(), QString());
    f.stopRecording();
}

// A session that has been replaced can still report. Its text, tokens and errors must not change
// the transcript, the live line or the new session.
void TestMeetingRecorder::staleSessionsChangeNothing()
{
    RecorderFixture f;
    f.startRecording();
    // The pipeline keeps its old clients, so this reference can still be used after the second one
    // is made.
    FakeSpeechClient& lost = f.pipeline.client();
    lost.report(u"Speaker 1: before"_s, QString());
    f.settle();
    lost.reportError(dropped);
    f.settle();
    f.clock.advance(1s);
    f.settle();
    QCOMPARE(f.pipeline.clients.size(), 2u);
    QVERIFY(lost.cancelled);

    // The lost session's late words, error and tokens reach nothing.
    lost.report(u"Speaker 1: before and after"_s, u"live"_s);
    lost.reportFinalTokens({token(u"late"_s, u"1"_s, 0, 100)});
    lost.reportError(dropped);
    f.settle();
    QCOMPARE(f.recorder.liveLine(), QString());
    // The late live text and tokens must not pass for speech heard now.
    QCOMPARE(f.recorder.lastSpeechAt(), std::nullopt);
    QCOMPARE(f.pipeline.clients.size(), 2u);
    // Long enough for the first waits after a loss, had the late error been taken for a loss of
    // the new session.
    f.clock.advance(10s);
    QCOMPARE(f.pipeline.clients.size(), 2u);

    const std::optional<MeetingRecord> record = f.stopRecording();
    QVERIFY(record);
    // The words from before the loss stay, while what the old session added later is left out.
    QCOMPARE(record->transcript, u"Speaker 1: before"_s);
    QVERIFY(record->segments.isEmpty());
}

// A reconnect that was waiting belongs to the recording that lost its session. It must neither
// open a session in the next recording nor disturb the one there.
void TestMeetingRecorder::reopenNeverEntersTheNextRecording()
{
    RecorderFixture f;
    f.startRecording();
    f.pipeline.client().reportError(dropped);
    f.settle();
    // Stopped and started again during the back-off.
    f.stopRecording();
    f.startRecording();
    // The second client is the new recording's own session, not a reopened one.
    QCOMPARE(f.pipeline.clients.size(), 2u);
    f.clock.advance(60s);
    f.settle();
    // A third client would mean that the old wait had gone on into the new recording.
    QCOMPARE(f.pipeline.clients.size(), 2u);
    QVERIFY(!f.pipeline.clients.back()->cancelled);
    QCOMPARE(f.recorder.liveLine(), QString());
    f.stopRecording();
}

// Stops the recording while a new session is still connecting. The stop returns without it, and
// the session is cancelled when it does connect.
void TestMeetingRecorder::lateSessionIsCancelled()
{
    RecorderFixture f;
    f.startRecording();
    f.pipeline.prepareClient = [&](FakeSpeechClient& client) {
        client.startStep.held = true;
    };
    f.pipeline.client().reportError(dropped);
    f.settle();
    f.clock.advance(1s);
    f.settle();
    QCOMPARE(f.pipeline.clients.size(), 2u);
    FakeSpeechClient& late = f.pipeline.client();
    QVERIFY(late.startStep.isWaiting());

    // The stop does not wait for it; the session goes at once, unattached.
    f.stopRecording();
    f.pipeline.prepareClient = {};
    late.startStep.release();
    f.settle();
    QVERIFY(late.cancelled);
    // Audio mixed after the stop would reach the late session if it had been attached.
    mix(*f.pipeline.mixers.back(), 0, 2, RealtimeAudioMixer::Source::microphone);
    QVERIFY(late.audio.isEmpty());
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Idle);
}

// Loses the session after it has opened but before the microphone runs. The loss must not fail the
// start, and the reconnect must follow.
void TestMeetingRecorder::lossWhileStartingIsReopened()
{
    RecorderFixture f;
    // The pending microphone keeps the recorder in its starting phase for as long as the test
    // needs.
    f.pipeline.backend.outcomes[QString()].pending = true;
    auto started = startTask(f.recorder.start(std::nullopt, u"manual"_s, std::nullopt));
    QTest::qWaitFor([&] { return f.log().contains(u"microphone"_s); }, 5000);
    f.settle();
    f.pipeline.client().report(u"Speaker 1: early"_s, QString());
    f.pipeline.client().reportError(dropped);
    f.settle();
    f.pipeline.backend.finishStarts(QString());
    QTest::qWaitFor([&] { return started->finished; }, 5000);
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
    // The loss has not been forgotten: the recording begins with the reconnecting line, and the
    // new session comes after the usual first wait.
    QCOMPARE(f.recorder.liveLine(), u"Reconnecting transcription…"_s);
    f.clock.advance(1s);
    f.settle();
    QCOMPARE(f.pipeline.clients.size(), 2u);
    f.pipeline.client().report(u"Speaker 1: later"_s, QString());
    f.settle();
    const std::optional<MeetingRecord> record = f.stopRecording();
    QVERIFY(record);
    // Words from a session that was lost during the start count as well.
    QCOMPARE(record->transcript, u"Speaker 1: early\nSpeaker 1: later"_s);
}

// Checks that audio held during a gap is handed on from its first chunk and that the new session's
// words are placed by the meeting's time.
void TestMeetingRecorder::reopenedSessionKeepsItsPlace()
{
    RecorderFixture f;
    f.startRecording();
    FakeAudioMixer& mixer = *f.pipeline.mixers.back();
    // 150 chunks of 20 ms put the loss at 3000 ms.
    mix(mixer, 0, 150, RealtimeAudioMixer::Source::microphone);
    f.settle();
    f.pipeline.client().reportError(dropped);
    f.settle();
    // 100 chunks of the call while no session listens: held for the next.
    mix(mixer, 150, 100, RealtimeAudioMixer::Source::system);
    f.settle();
    f.clock.advance(1s);
    f.settle();
    FakeSpeechClient& reopened = f.pipeline.client();
    QCOMPARE(reopened.audio.size(), 100);
    // The first held chunk comes first, so nothing between the two sessions is skipped.
    QCOMPARE(reopened.audio.first(), chunk(150));

    reopened.report(u"Speaker 1: hello"_s, QString());
    reopened.reportFinalTokens({token(u"hello"_s, u"1"_s, 0, 400)});
    f.settle();
    const std::optional<MeetingRecord> record = f.stopRecording();
    QVERIFY(record);
    QCOMPARE(record->segments.size(), 1);
    // The session counts from zero, so its 0 to 400 ms become 3000 to 3400 ms.
    QCOMPARE(record->segments.first().startMs, 3000);
    QCOMPARE(record->segments.first().endMs, 3400);
    // The speaker is matched with the audio at the shifted time, chunks 150 to 169, which came
    // from the call. Without the shift the words would fall on chunks 0 to 19 and be put down to
    // the microphone.
    QCOMPARE(record->speakerSources, (std::optional(QMap<QString, SpeakerSource> {{u"1"_s, SpeakerSource::Call}})));
}

// Covers the moment between a session's error and the recorder's reaction to it, in which chunks
// go on arriving.
void TestMeetingRecorder::aLossMidSpeechHoldsTheRestForTheNextSession()
{
    RecorderFixture f;
    f.startRecording();
    FakeAudioMixer& mixer = *f.pipeline.mixers.back();
    FakeSpeechClient& lost = f.pipeline.client();
    // 250 chunks are more than chunk() can tell apart, so these carry their full numbers.
    for (qint64 index = 0; index < 150; ++index)
        mixer.mix(index, RealtimeAudioMixer::Source::microphone, numberedChunk(index));
    // The loss, and the speech going on before the GUI thread hears of it.
    lost.reportError(dropped);
    for (qint64 index = 150; index < 250; ++index)
        mixer.mix(index, RealtimeAudioMixer::Source::microphone, numberedChunk(index));
    // Checked before settling: the lost session must take no chunk after its error, even though
    // the recorder has not yet handled the loss.
    QCOMPARE(lost.audio.size(), 150);
    f.settle();
    f.clock.advance(1s);
    f.settle();

    FakeSpeechClient& reopened = f.pipeline.client();
    QVERIFY(&reopened != &lost);
    // The count and both ends together show that the hundred chunks were held without a gap at
    // either side.
    QCOMPARE(reopened.audio.size(), 100);
    QCOMPARE(chunkNumber(reopened.audio.first()), 150);
    QCOMPARE(chunkNumber(reopened.audio.last()), 249);
    f.stopRecording();
}

// Voice is noted if there is no session to hear it, whether it comes from the microphone or the
// call. Silence is not noted, nor is speech that a session hears.
void TestMeetingRecorder::voiceWhileNoSessionListens_data()
{
    QTest::addColumn<bool>("lost");
    QTest::addColumn<std::optional<RealtimeAudioMixer::Source>>("heard");
    QTest::addColumn<bool>("noted");

    using Source = RealtimeAudioMixer::Source;
    QTest::newRow("transcribed speech") << false << std::optional(Source::microphone) << false;
    QTest::newRow("the microphone while reconnecting") << true << std::optional(Source::microphone) << true;
    QTest::newRow("the call while reconnecting") << true << std::optional(Source::system) << true;
    QTest::newRow("silence while reconnecting") << true << std::optional<Source>() << false;
}

void TestMeetingRecorder::voiceWhileNoSessionListens()
{
    QFETCH(bool, lost);
    QFETCH(std::optional<RealtimeAudioMixer::Source>, heard);
    QFETCH(bool, noted);
    RecorderFixture f;
    // Every attempt to reopen fails, so no session listens at any time after the loss.
    f.pipeline.prepareClient = [&](FakeSpeechClient& client) {
        if (f.pipeline.clients.size() > 1)
            client.startStep.error = u"No network."_s;
    };
    f.startRecording();
    if (lost) {
        f.pipeline.client().reportError(dropped);
        f.settle();
    }
    f.clock.advance(100s);
    f.settle();
    FakeAudioMixer& mixer = *f.pipeline.mixers.back();
    // A second of audio; in the silent row the chunks arrive with no source, which marks them as
    // having no voice.
    for (qint64 index = 0; index < 50; ++index)
        mixer.mix(index, heard, chunk(int(index)));
    f.settle();
    // The clock has not moved since the chunks were mixed, so the noted time is exactly now.
    QCOMPARE(f.recorder.untranscribedVoiceAt(), noted ? std::optional(f.clock.now()) : std::nullopt);
    f.stopRecording();
    // The note belongs to the recording and is cleared with it.
    QCOMPARE(f.recorder.untranscribedVoiceAt(), std::nullopt);
    // The stop wakes the waiting reconnect loop, which ends on the clock's next turn.
    f.clock.advance(1ms);
    f.settle();
}

// Checks that a stop waits for the session's last words before it makes the record.
void TestMeetingRecorder::lastWordsReachTheRecord()
{
    RecorderFixture f;
    f.startRecording();
    FakeSpeechClient& client = f.pipeline.client();
    client.report(u"Speaker 1: so"_s, QString());
    client.reportFinalTokens({token(u"so"_s, u"1"_s, 0, 200)});
    f.settle();
    // Holding the finish keeps the stop waiting for the session, which gives the test time to send
    // more words.
    client.finishStep.held = true;
    auto stopped = startTask(f.recorder.stop());
    QTest::qWaitFor([&] { return client.finishCalls == 1; }, 5000);

    // Sent after the end of audio: the drain's last words.
    client.report(u"Speaker 1: so bye."_s, QString());
    client.reportFinalTokens({token(u" bye."_s, u"1"_s, 300, 600)});
    f.settle();
    client.finishStep.release();
    QTest::qWaitFor([&] { return stopped->finished; }, 5000);
    // The outer value says that the task returned, the inner one that there was a record; both
    // must be there before the record is read.
    QVERIFY(stopped->value && *stopped->value);
    const MeetingRecord& record = **stopped->value;
    QVERIFY(record.transcript.endsWith(u"bye."_s));
    // The late token continues the same speaker's words, so it joins the segment of "so" and does
    // not begin a new one.
    QCOMPARE(record.segments.last().text, u"so bye."_s);
}

// A stop can abandon a credential or a connection, but a capture that is starting has to finish
// before it can be taken down.
void TestMeetingRecorder::stopDuringStart_data()
{
    QTest::addColumn<QString>("step");
    // Whether the stop waits for the step to end: it does not for the network.
    QTest::addColumn<bool>("waits");

    QTest::newRow("credential") << u"mint"_s << false;
    QTest::newRow("connection") << u"client"_s << false;
    QTest::newRow("system audio") << u"system"_s << true;
    QTest::newRow("microphone") << u"microphone"_s << true;
}

// Stops twice while a start is held at one step, then checks that both stops end without a record,
// that nothing is left running and that the recorder can be used again.
void TestMeetingRecorder::stopDuringStart()
{
    QFETCH(QString, step);
    QFETCH(bool, waits);
    RecorderFixture f;
    if (step == "mint"_L1)
        f.pipeline.mintStep.held = true;
    else if (step == "client"_L1)
        f.pipeline.prepareClient = [](FakeSpeechClient& client) {
            client.startStep.held = true;
        };
    else if (step == "system"_L1)
        f.pipeline.backend.outcomes[FakeAudioCaptureBackend::output].pending = true;
    else
        f.pipeline.backend.outcomes[QString()].pending = true;

    auto started = startTask(f.recorder.start(std::nullopt, u"manual"_s, std::nullopt));
    f.settle();
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Starting);
    // The badge's Stop and then Quit, both while the start waits.
    auto firstStop = startTask(f.recorder.stop());
    auto secondStop = startTask(f.recorder.stop());
    f.settle();
    // In the network rows both stops are done although the held step has not been released.
    QCOMPARE(firstStop->finished, !waits);
    QCOMPARE(secondStop->finished, !waits);

    // The connection has no branch here: its client is never released, and the stop has to end it
    // by cancelling.
    if (step == "mint"_L1)
        f.pipeline.mintStep.release();
    else if (step == "system"_L1)
        f.pipeline.backend.finishStarts(FakeAudioCaptureBackend::output);
    else if (step == "microphone"_L1)
        f.pipeline.backend.finishStarts(QString());
    QTest::qWaitFor([&] { return started->finished && firstStop->finished && secondStop->finished; }, 5000);
    f.settle();

    // A task that returned no record and one that has not returned both come out empty here; the
    // wait above is what lets the tasks end first.
    QVERIFY(!firstStop->error && !firstStop->value.value_or(std::nullopt));
    QVERIFY(!secondStop->error && !secondStop->value.value_or(std::nullopt));
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Idle);
    QVERIFY(!f.pipeline.isCapturing());
    // A credential that comes after the stop opens nothing.
    if (step == "mint"_L1)
        QVERIFY(f.pipeline.clients.empty());
    for (const auto& client : f.pipeline.clients)
        QVERIFY(client->cancelled);
    QVERIFY(!f.badgeShowing());
    QVERIFY(f.store.meetings().isEmpty());
    // The start sound was never reached, so the stop must not play the end sound either.
    QVERIFY(!f.log().join(u',').contains(u"sound"_s));
    // A start that the user stopped is not a failure and brings up no prompt.
    QVERIFY(!f.prompt->spec());

    // A new start works.
    f.pipeline.prepareClient = {};
    f.pipeline.backend.outcomes.clear();
    f.startRecording();
    QCOMPARE(f.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
    f.stopRecording();
}

// Two stops of one recording share a single ending: both get the same record, while the session is
// finished, the meeting stored and the usage reported once.
void TestMeetingRecorder::secondStopReturnsTheFirstsRecord()
{
    RecorderFixture f;
    f.startRecording();
    f.pipeline.client().report(u"Speaker 1: hi"_s, QString());
    f.settle();
    // The finish is held so that the second stop certainly arrives while the first is still at
    // work.
    f.pipeline.client().finishStep.held = true;
    auto first = startTask(f.recorder.stop());
    QTest::qWaitFor([&] { return f.pipeline.client().finishCalls == 1; }, 5000);
    auto second = startTask(f.recorder.stop());
    f.settle();
    f.pipeline.client().finishStep.release();
    QTest::qWaitFor([&] { return first->finished && second->finished; }, 5000);

    QVERIFY(first->value && *first->value);
    QCOMPARE(second->value, first->value);
    QCOMPARE(f.store.meetings().size(), 1);
    QCOMPARE(f.pipeline.client().finishCalls, 1);
    QCOMPARE(f.usageReported.size(), 1);
}

// Checks how a movie's name is formed and how a number is added when the name is taken.
void TestMeetingRecorder::movieNames()
{
    QTemporaryDir folder;
    // The 59 seconds are dropped and not rounded, so the name says 14.07.
    const QDateTime start(QDate(2026, 3, 5), QTime(14, 7, 59));
    const QString first = MeetingMovie::pathFor(folder.path(), start);
    QCOMPARE(first, folder.filePath(u"Meeting 2026-03-05 14.07.mp4"_s));
    // Opening for writing creates an empty file, which is enough to take the name.
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = MeetingMovie::pathFor(folder.path(), start);
    QCOMPARE(second, folder.filePath(u"Meeting 2026-03-05 14.07 (2).mp4"_s));
    // A link to nowhere is a taken name too.
    QVERIFY(QFile::link(folder.filePath(u"gone"_s), second));
    QCOMPARE(MeetingMovie::pathFor(folder.path(), start), folder.filePath(u"Meeting 2026-03-05 14.07 (3).mp4"_s));
}

// The line keeps the last 110 characters as a reader counts them, not as UTF-16 units.
void TestMeetingRecorder::liveLine_data()
{
    QTest::addColumn<QString>("finalText");
    QTest::addColumn<QString>("liveText");
    QTest::addColumn<QString>("line");

    // Three emoji held together by two joiners: eight UTF-16 units that show as one character.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
    // A line break becomes two spaces, so that turns stay apart on the single line.
    QTest::newRow("turns on one line") << u"Speaker 1: hi\nSpeaker 2: yo"_s << QString()
                                       << u"Speaker 1: hi  Speaker 2: yo"_s;
    // The live text brings its own leading space; nothing is put between the two.
    QTest::newRow("live text follows") << u"Speaker 1: hi"_s << u" the"_s << u"Speaker 1: hi the"_s;
    // Of 202 characters the last 110 stay: 108 times a, then b and c.
    QTest::newRow("the last 110 characters") << QString(200, u'a') + u"b"_s << u"c"_s << QString(108, u'a') + u"bc"_s;
    // The family takes one place of the 110 and leaves 109 for the letters before it.
    QTest::newRow("a family counts once") << QString(120, u'a') + family << QString() << QString(109, u'a') + family;
    // A flag is a pair of code points. A cut inside a pair would leave half a flag and could pair
    // up all those after it wrongly, hence the long run of 700.
    const QString flag = u"\U0001F1E9\U0001F1EA"_s;
    QTest::newRow("flags stay whole") << u"Speaker 1: "_s + flag.repeated(700) << QString() << flag.repeated(110);
    // The live text takes 20 of the 110 places, which leaves 90 for the end of the final text.
    QTest::newRow("160 of the final text, then the live text")
        << QString(100, u'x') + QString(160, u'f') << QString(20, u'p') << QString(90, u'f') + QString(20, u'p');
}

// The line is worked out from the two texts alone, so no recorder is needed.
void TestMeetingRecorder::liveLine()
{
    QFETCH(QString, finalText);
    QFETCH(QString, liveText);
    QFETCH(QString, line);
    QCOMPARE(MeetingRecorder::liveLineFor(finalText, liveText), line);
}

// The timeline has one entry per chunk, at the chunk's index: 0 for no source, 1 for the
// microphone and 2 for the system audio.
void TestMeetingRecorder::timeline()
{
    RecorderFixture f;
    f.startRecording();
    FakeAudioMixer& mixer = *f.pipeline.mixers.back();
    mixer.mix(5, RealtimeAudioMixer::Source::system, chunk(5));
    f.settle();
    // Chunk 5 comes first, so the five places before it are filled with 0.
    QCOMPARE(f.recorder.sourceTimeline(), (std::vector<std::uint8_t> {0, 0, 0, 0, 0, 2}));
    // A chunk that comes late is written into its own place and does not move the others; chunk 6,
    // without a source, still adds an entry.
    mixer.mix(3, RealtimeAudioMixer::Source::microphone, chunk(3));
    mixer.mix(6, std::nullopt, chunk(6));
    f.settle();
    QCOMPARE(f.recorder.sourceTimeline(), (std::vector<std::uint8_t> {0, 0, 0, 1, 0, 2, 0}));

    // Nothing is noted while the recording stops.
    f.pipeline.client().finishStep.held = true;
    // The held finish keeps the recorder stopping while the next chunk is mixed.
    auto stopped = startTask(f.recorder.stop());
    QTest::qWaitFor([&] { return f.pipeline.client().finishCalls == 1; }, 5000);
    mixer.mix(7, RealtimeAudioMixer::Source::microphone, chunk(7));
    f.settle();
    // Chunk 7 would have made it eight.
    QCOMPARE(f.recorder.sourceTimeline().size(), 7u);
    f.pipeline.client().finishStep.release();
    QTest::qWaitFor([&] { return stopped->finished; }, 5000);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
TAMSO_TEST_MAIN(TestMeetingRecorder)
#include "TestMeetingRecorder.moc"
