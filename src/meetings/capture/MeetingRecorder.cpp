/*
 * Runs a meeting recording as coroutines on the GUI thread, from the speech session over the
 * desktop's audio, an optional movie and the microphone to a stored record. The steps that build a
 * recording each end in startGoesOn(), which lets start() proceed or tears down what was made. Two
 * counters mark late work: m_epoch moves when a start begins and when a running recording stops,
 * m_sessionGeneration when a session is opened, lost or ended. Reports from other threads are
 * queued with one of these numbers and dropped once it is stale. stopRecording() ends the inputs
 * before the session and the movie, so their last audio still counts.
 */
#include "meetings/capture/MeetingRecorder.h"

#include "core/Graphemes.h"
#include "core/SettingsStore.h"
#include "dictation/DictationPipeline.h"
#include "dictation/DictationSpeechClient.h"
#include "dictation/ProductSound.h"
#include "meetings/MeetingSourceAttribution.h"
#include "meetings/MeetingStore.h"
#include "meetings/capture/MeetingAudioInputs.h"
#include "meetings/capture/MeetingBadgeController.h"
#include "meetings/capture/MeetingCaptureTexts.h"
#include "meetings/capture/MeetingMovie.h"
#include "meetings/capture/ScreenRecorder.h"
#include "meetings/prompt/MeetingPromptController.h"
#include "platform/Clock.h"
#include "platform/StepFailure.h"
#include "platform/TamsoError.h"

#include <QCoreApplication>
#include <qcoro/qcorosignal.h>

#include <algorithm>

using namespace std::chrono_literals;

// The one place that sets a message, so phases made from a plain Kind compare equal by their kind
// alone.
MeetingRecorder::Phase MeetingRecorder::Phase::failed(QString message)
{
    Phase phase(Failed);
    phase.m_message = std::move(message);
    return phase;
}

bool MeetingRecorder::Phase::isBusy() const
{
    return m_kind == Starting || m_kind == Recording || m_kind == Stopping;
}

MeetingRecorder::MeetingRecorder(QObject* parent)
    : QObject(parent)
    , m_title(MeetingCaptureTexts::defaultTitle.toString())
    , m_source(QStringLiteral("manual"))
{
}

MeetingRecorder::MeetingRecorder(Dependencies dependencies, QObject* parent)
    : MeetingRecorder(parent)
{
    // Most of these parts are references, so the objects behind them must outlive the recorder.
    // Without parts, start() and stop() return at once and elapsed() is 0.
    m_parts = std::make_unique<Dependencies>(std::move(dependencies));
}

MeetingRecorder::~MeetingRecorder()
{
    // Nothing of a recording outlives the recorder: captures stop with their
    // inputs, the rest goes with its last owner.
    m_audio.reset();
    if (m_speechClient)
        m_speechClient->cancel();
    if (m_pendingClient)
        m_pendingClient->cancel();
}

void MeetingRecorder::setSilenceAcknowledgedAt(std::optional<QDateTime> acknowledgedAt)
{
    m_silenceAcknowledgedAt = std::move(acknowledgedAt);
    emit silenceAcknowledgedAtChanged();
}

double MeetingRecorder::elapsed() const
{
    if (!m_startedAt || !m_parts)
        return 0;
    // A start at 14:07:00.000 read at 14:07:02.500 gives 2500 ms, so 2.5 seconds.
    return double(m_startedAt->msecsTo(m_parts->clock.now())) / 1000.0;
}

bool MeetingRecorder::isCurrentStart(quint64 epoch) const
{
    // A stop during a start leaves m_epoch as it is and only sets m_stopRequested, so both have to
    // be checked.
    return m_epoch == epoch && !m_stopRequested;
}

QCoro::Task<> MeetingRecorder::start(std::optional<QString> title, QString source,
                                     std::optional<QString> calendarMeetingID)
{
    // Failed does not count as busy: a new start may follow a failed one at once, without waiting
    // for the return to idle.
    if (!m_parts || m_phase.isBusy())
        co_return;
    // The recorder may be destroyed during an await below, so self is checked before a member is
    // touched again. startGoesOn() also returns false when the recorder goes during its teardown.
    const QPointer<MeetingRecorder> self(this);
    const quint64 epoch = ++m_epoch;
    m_stopRequested = false;
    m_lostWhileStarting = false;
    m_failedPhaseEnd.reset();
    // The phase turns busy before the first await, so a second start() called meanwhile returns
    // without touching this one.
    setPhase(Phase::Starting);

    const QString trimmed = title.value_or(QString()).trimmed();
    // A title of blanks only, such as "   ", is trimmed to nothing and becomes "Meeting" as well.
    setTitle(trimmed.isEmpty() ? MeetingCaptureTexts::defaultTitle.toString() : trimmed);
    m_source = std::move(source);
    m_calendarMeetingID = std::move(calendarMeetingID);

    m_transcript = MeetingTranscript();
    m_sourceTimeline.clear();
    m_sourceTimeline.reserve(timelineReserve);
    m_reconnect.reset();
    setLiveLine(QString());
    setAudioLevel(0);
    setLastSpeechAt(std::nullopt);
    setUntranscribedVoiceAt(std::nullopt);
    setSilenceAcknowledgedAt(std::nullopt);
    // Read once: elapsed(), the movie's name and the stored record share this moment. It lies
    // before the session opens, so the time spent connecting counts as part of the meeting.
    const QDateTime startedAt = m_parts->clock.now();
    setStartedAt(startedAt);

    // The session first: no audio is captured before it can be heard.
    std::optional<QString> failure;
    // A catch block may not contain co_await, so the error leaves it as text and startGoesOn()
    // deals with it. A false result needs no check here: a stop is seen by startGoesOn(), and a
    // session lost while connecting is noted in m_lostWhileStarting.
    try {
        co_await openSpeechSession(epoch);
    } catch (...) {
        failure = descriptionOf(std::current_exception());
    }
    if (!self || !co_await startGoesOn(epoch, failure))
        co_return;

    // The mixer and the desktop's audio; the mixer's chunks go to the pipe on its own thread.
    MeetingAudioPipe& pipe = m_parts->pipe;
    const auto audio = std::make_shared<MeetingAudioInputs>(
        m_parts->pipeline, [&pipe](const QByteArray& chunk) { pipe.push(chunk); },
        [self, epoch](qint64 index, std::optional<RealtimeAudioMixer::Source> dominant) {
            // Checked by epoch and not by session generation: the mixer runs on while a lost
            // session is reopened, and its timeline must have no hole there.
            onGuiThread([self, epoch, index, dominant] {
                if (self && self->m_epoch == epoch)
                    self->noteActivity(index, dominant);
            });
        });
    // Stored before the first await on it, because teardown() finishes only the inputs that
    // m_audio holds.
    m_audio = audio;
    failure = co_await audio->startDesktopAudio();
    if (!self || !co_await startGoesOn(epoch, failure))
        co_return;

    // The screen, when asked for; a movie that cannot start costs only the movie.
    if (m_parts->settings.meetingsRecordScreen()) {
        const std::shared_ptr<ScreenRecorder> screen =
            m_parts->makeScreenRecorder(MeetingMovie::pathFor(m_parts->store.recordingsDirectory(), startedAt));
        // Held in the member before it starts, so that a stop during screen->start() lets
        // teardown() find the movie and discard it.
        m_screenRecorder = screen;
        failure = co_await failureOf(screen->start());
        // Passes no failure on purpose: startGoesOn() would end the whole start for it. Only a
        // stop is looked for here, and the movie's own failure is handled below.
        if (!self || !co_await startGoesOn(epoch, std::nullopt))
            co_return;
        if (failure) {
            m_screenRecorder.reset();
            setIsScreenRecording(false);
            setLiveLine(*failure);
        } else {
            co_await pipe.setRecorder(screen, audio->streamOrigin());
            if (!self || !co_await startGoesOn(epoch, std::nullopt))
                co_return;
            setIsScreenRecording(true);
        }
    }

    // The microphone last. Its level handler is made before the await: GCC
    // destroys a lambda made inside a co_await expression twice.
    AudioCapture::LevelHandler onLevel = [self, epoch](double level) {
        onGuiThread([self, epoch, level] {
            if (self && self->m_epoch == epoch)
                self->noteLevel(level);
        });
    };
    failure = co_await audio->startMicrophone(m_parts->settings.preferredInputUID(), std::move(onLevel));
    if (!self || !co_await startGoesOn(epoch, failure))
        co_return;

    // Set only once the microphone runs. Until then a stop() takes the path for an unfinished
    // start, which stores nothing and discards the movie.
    setPhase(Phase::Recording);
    m_parts->playSound(ProductSound::startRecording);
    m_parts->badge.show();
    emit startSettled();
    // A session lost on the way is reopened now that the recording runs.
    if (std::exchange(m_lostWhileStarting, false))
        co_await reconnect(epoch);
}

QCoro::Task<bool> MeetingRecorder::startGoesOn(quint64 epoch, std::optional<QString> failure)
{
    // A stop is looked at before the failure, so an error that comes together with a stop ends in
    // idle and shows no prompt.
    if (!isCurrentStart(epoch)) {
        co_await abandonStart();
        co_return false;
    }
    if (failure) {
        co_await failStart(*failure);
        co_return false;
    }
    co_return true;
}

QCoro::Task<> MeetingRecorder::abandonStart()
{
    const QPointer<MeetingRecorder> self(this);
    // The phase stays Starting until teardown() is through, so no new start can begin while the
    // old parts are still being released. failStart() relies on the same.
    co_await teardown();
    if (!self)
        co_return;
    // Idle comes before the signal: a stop() that waits for startSettled reads the phase next and
    // then returns no record.
    reset();
    emit startSettled();
}

QCoro::Task<> MeetingRecorder::failStart(QString message)
{
    const QPointer<MeetingRecorder> self(this);
    co_await teardown();
    if (!self)
        co_return;
    setPhase(Phase::failed(message));
    m_parts->prompt.show(MeetingPromptSpec {
        .title = MeetingCaptureTexts::startFailedTitle.toString(),
        .detail = message,
        .primary = MeetingCaptureTexts::ok.toString(),
        .secondary = std::nullopt,
        .timeout = failurePromptSeconds,
        .onPrimary = [] {},
        .onSecondary = {},
        .onTimeout = {},
    });
    m_failedPhaseEnd = m_parts->scheduler.singleShot(failedPhaseTime, [this] {
        // A new start may have begun within the 500 ms, and its phase must not be turned back to
        // idle.
        if (m_phase.kind() == Phase::Failed)
            setPhase(Phase::Idle);
    });
    emit startSettled();
}

QCoro::Task<> MeetingRecorder::teardown()
{
    const QPointer<MeetingRecorder> self(this);
    // Each part is taken out of its member before it is awaited or cancelled, so whatever else
    // runs during the await cannot end it a second time.
    if (const auto audio = std::exchange(m_audio, nullptr)) {
        co_await audio->finish();
        if (!self)
            co_return;
    }
    // Moves before the clients are cancelled, so anything they still report, a loss included, is
    // stale and sets off no reconnect.
    ++m_sessionGeneration;
    if (const auto pending = std::exchange(m_pendingClient, nullptr))
        pending->cancel();
    if (const auto client = std::exchange(m_speechClient, nullptr))
        client->cancel();
    if (const auto screen = std::exchange(m_screenRecorder, nullptr)) {
        // A movie of a start that failed is not kept.
        co_await MeetingMovie::discard(screen);
        if (!self)
            co_return;
    }
    // Comes after the inputs that feed the pipe and the session and movie it feeds have been
    // ended.
    co_await m_parts->pipe.reset();
    if (!self)
        co_return;
    setIsScreenRecording(false);
}

QCoro::Task<bool> MeetingRecorder::openSpeechSession(quint64 epoch)
{
    const QPointer<MeetingRecorder> self(this);
    const std::optional<SonioxTemporaryCredential> minted = co_await mintUnlessStopped(epoch);
    // The credential may have taken long enough for the recording to end, so the epoch is compared
    // before a client is made for it.
    if (!self || !minted || m_epoch != epoch)
        co_return false;
    const SonioxTemporaryCredential& credential = *minted;

    // Taken before the client is made, since its callbacks carry the number and may report while
    // it still connects. From here on, reports of an earlier session are stale.
    const quint64 generation = ++m_sessionGeneration;
    const QString languageCode = m_parts->settings.preferredLanguageCode();
    const RealtimeTranscriptionOptions options {
        .languageCode = languageCode.isEmpty() ? std::nullopt : std::optional(languageCode),
        .languageLock = m_parts->settings.languageLock(),
        // Always: a meeting's record is made of its speakers' turns.
        .speakerDiarization = true,
    };
    // One number per session, shared by the pipe and the session's callbacks so that it lasts as
    // long as either needs it. It is atomic because they may run on different threads.
    const auto firstChunk = std::make_shared<std::atomic<qint64>>(0);
    const std::shared_ptr<DictationSpeechClient> client =
        m_parts->pipeline.makeSpeechClient(credential, options, sessionCallbacks(generation, firstChunk));
    // A stop or teardown meanwhile cancels it from here.
    m_pendingClient = client;
    try {
        co_await client->start();
    } catch (...) {
        // Cleared only if it still holds this client: a stop or teardown during the await may have
        // emptied it, and a later open may have put another one there.
        if (self && m_pendingClient == client)
            m_pendingClient.reset();
        client->cancel();
        throw;
    }
    if (!self)
        co_return false;
    if (m_pendingClient == client)
        m_pendingClient.reset();
    // Opened for a recording that is over: it goes at once.
    if (m_epoch != epoch || generation != m_sessionGeneration) {
        // The epoch shows that the recording was stopped, the generation that this session was
        // lost or torn down while the epoch stayed the same. Either way nobody waits for the
        // session any more.
        client->cancel();
        co_return false;
    }

    // Assigned before attach() is awaited, so a stop during that await finds the client and ends
    // it.
    m_speechClient = client;
    // Token times count from the first chunk the client gets, which the pipe writes to `firstChunk`.
    co_await m_parts->pipe.attach(client, firstChunk);
    co_return true;
}

QCoro::Task<std::optional<SonioxTemporaryCredential>> MeetingRecorder::mintUnlessStopped(quint64 epoch)
{
    const QPointer<MeetingRecorder> self(this);
    // stop() sets its flag and stopRecording() moves the epoch before they call
    // m_startSteps.wake(), so this condition already holds when the step is woken. Waking first
    // would leave the wait in place.
    return m_startSteps.awaitUnless(m_parts->pipeline.mintCredential(MeetingCaptureTexts::credentialPurpose.toString()),
                                    [self, epoch] { return !self || self->m_epoch != epoch || self->m_stopRequested; });
}

SonioxRealtimeClient::Callbacks MeetingRecorder::sessionCallbacks(quint64 generation,
                                                                  MeetingAudioPipe::FirstChunk firstChunk)
{
    const QPointer<MeetingRecorder> self(this);
    const QPointer<MeetingAudioPipe> pipe(&m_parts->pipe);
    return SonioxRealtimeClient::Callbacks {
        .onUpdate =
            [self, generation](const QString& finalText, const QString& liveText) {
                // self is tested inside the queued call, as the recorder may be gone by the time
                // the GUI thread gets to it.
                onGuiThread([self, generation, finalText, liveText] {
                    if (self)
                        self->handleUpdate(finalText, liveText, generation);
                });
            },
        .onError =
            [self, pipe, generation, firstChunk](const QString&) {
                // Chunks mixed until the GUI thread hears of the loss would go
                // to the closed client: the pipe holds them from now on.
                if (pipe)
                    pipe->detachLost(firstChunk);
                onGuiThread([self, generation] {
                    if (self)
                        self->handleSessionLoss(generation);
                });
            },
        // Token times count from the session's first chunk, which the pipe
        // chose before it sent any: read here, they are never read too early.
        .onFinalTokens =
            [self, generation, firstChunk](const QList<SonioxResult::Token>& tokens) {
                // A session whose first chunk is number 150 gets an offset of 150 * 20 = 3000 ms,
                // which puts its tokens on the same scale as the source timeline.
                const qint64 offsetMs = firstChunk->load() * chunkMilliseconds;
                onGuiThread([self, generation, tokens, offsetMs] {
                    if (self)
                        self->handleFinalTokens(tokens, offsetMs, generation);
                });
            },
    };
}

QString MeetingRecorder::liveLineFor(const QString& finalText, const QString& liveText)
{
    // With 200 characters of final text and 30 live ones, the last 160 final ones are taken, 190
    // in all, and the cut to 110 leaves 80 final and 30 live. Live text of 120 characters fills
    // the line alone with its last 110.
    QString line = Graphemes::trailing(finalText, liveFinalCharacters) + liveText;
    // Done before the last cut, because each line break grows to two spaces and the result must
    // still fit the limit.
    line.replace(u'\n', QStringLiteral("  "));
    return Graphemes::trailing(line, liveLineCharacters);
}

void MeetingRecorder::handleUpdate(const QString& finalText, const QString& liveText, quint64 generation)
{
    if (generation != m_sessionGeneration)
        return;
    // The transcript gets the final text uncut. Live text goes to the shown line only, as it is
    // not settled yet.
    m_transcript.setSessionText(finalText);
    setLiveLine(liveLineFor(finalText, liveText));
}

void MeetingRecorder::handleFinalTokens(const QList<SonioxResult::Token>& tokens, qint64 offsetMs, quint64 generation)
{
    if (generation != m_sessionGeneration)
        return;
    m_transcript.addFinalTokens(tokens, offsetMs);
    setLastSpeechAt(m_parts->clock.now());
}

QCoro::Task<> MeetingRecorder::handleSessionLoss(quint64 generation)
{
    if (generation != m_sessionGeneration)
        co_return;
    const bool starting = m_phase.kind() == Phase::Starting;
    // While stopping, a loss changes nothing here: stopRecording() has its own hold on the client
    // and ends the session itself.
    if (!starting && m_phase.kind() != Phase::Recording)
        co_return;

    // The lost session says nothing more; later audio is held for the next.
    ++m_sessionGeneration;
    m_parts->pipe.attach(nullptr);
    m_transcript.endSession();
    if (const auto client = std::exchange(m_speechClient, nullptr))
        client->cancel();

    if (starting) {
        // reconnect() goes on only in the Recording phase, so reopening is left to the end of
        // start(), which sets that phase first.
        m_lostWhileStarting = true;
        co_return;
    }
    co_await reconnect(m_epoch);
}

QCoro::Task<> MeetingRecorder::reconnect(quint64 epoch)
{
    const QPointer<MeetingRecorder> self(this);
    // A stop ends the loop in two ways: stillWanted turns false with the moved epoch and the
    // changed phase, and openSpeechSession() compares the epoch itself after its awaits.
    return m_reconnect.run(
        m_parts->scheduler,
        SessionReconnect::Steps {
            .stillWanted =
                [self, epoch] { return self && self->m_epoch == epoch && self->m_phase.kind() == Phase::Recording; },
            .open = [self, epoch] { return self->openSpeechSession(epoch); },
            .showLine =
                [self](QString line) {
                    if (self)
                        self->setLiveLine(std::move(line));
                },
        });
}

void MeetingRecorder::noteActivity(qint64 index, std::optional<RealtimeAudioMixer::Source> dominant)
{
    if (m_phase.kind() != Phase::Starting && m_phase.kind() != Phase::Recording)
        return;
    // A negative index would turn into a huge slot number in the cast to size_t below.
    if (index < 0)
        return;
    const std::uint8_t value = !dominant ? 0 : (*dominant == RealtimeAudioMixer::Source::microphone ? 1 : 2);
    // Voice while no session listens: the meeting goes on although no words come.
    if (dominant && !m_speechClient && m_phase.kind() == Phase::Recording) {
        // Voice can be reported for every 20-ms chunk, up to 50 times a second. With a step of
        // 1000 ms, voice noted at 10.00 s is noted again at 11.00 s at the earliest, which spares
        // the listeners the signals between.
        const QDateTime now = m_parts->clock.now();
        if (!m_untranscribedVoiceAt
            || m_untranscribedVoiceAt->msecsTo(now) >= std::chrono::milliseconds(untranscribedVoiceStep).count())
            setUntranscribedVoiceAt(now);
    }
    const auto slot = std::size_t(index);
    // Chunks that were not reported count as neither side. With 5 slots and index 8, slots 5 to 7
    // are filled with 0 and the value is appended as slot 8; index 3 would overwrite its slot
    // instead.
    if (m_sourceTimeline.size() < slot)
        m_sourceTimeline.resize(slot, 0);
    if (m_sourceTimeline.size() == slot)
        m_sourceTimeline.push_back(value);
    else
        m_sourceTimeline[slot] = value;
}

void MeetingRecorder::noteLevel(double level)
{
    // A rise shows at once; a fall decays from one report to the next.
    setAudioLevel(std::max(level, 0.72 * m_audioLevel));
}

QCoro::Task<std::optional<MeetingRecord>> MeetingRecorder::stop()
{
    if (!m_parts)
        co_return std::nullopt;
    const QPointer<MeetingRecorder> self(this);
    if (m_phase.kind() == Phase::Starting) {
        // The start lets go of what it made at its next step; nothing recorded
        // yet. A step that waits for the network is not waited for: the
        // session's connection is cancelled, the credential left behind.
        m_stopRequested = true;
        if (m_pendingClient)
            m_pendingClient->cancel();
        m_startSteps.wake();
        // The cancel and the wake above may have settled the start already, so the phase is read
        // again. Waiting for a signal that has already been sent would not end.
        if (self && m_phase.kind() == Phase::Starting)
            co_await qCoro(this, &MeetingRecorder::startSettled);
        if (!self)
            co_return std::nullopt;
    }
    // Read anew and not as an else branch, since the phase may have changed while the start was
    // waited for.
    if (m_phase.kind() == Phase::Stopping) {
        co_await qCoro(this, &MeetingRecorder::stopSettled);
        co_return self ? m_lastStopResult : std::nullopt;
    }
    if (m_phase.kind() != Phase::Recording || !m_startedAt)
        co_return std::nullopt;
    co_return co_await stopRecording();
}

QCoro::Task<std::optional<MeetingRecord>> MeetingRecorder::stopRecording()
{
    const QPointer<MeetingRecorder> self(this);
    const QDateTime startedAt = *m_startedAt;
    // Reconnects of this recording end, and a session they open goes at once.
    ++m_epoch;
    m_lastStopResult.reset();
    setPhase(Phase::Stopping);
    // Comes after the epoch and the phase have changed: the steps woken here look at them to learn
    // that they are no longer wanted.
    m_reconnect.wake();
    m_startSteps.wake();

    // The sound ends now; so does the picture, even when the frames captured
    // meanwhile come before the sound's last chunks.
    std::optional<std::chrono::nanoseconds> soundEndedAt;
    if (const auto audio = std::exchange(m_audio, nullptr)) {
        // Read before finish() is awaited, since that takes its own time and the picture would
        // otherwise run on past the sound.
        soundEndedAt = m_parts->clock.monotonic();
        // The last chunks go through the pipe to the session and the movie.
        co_await audio->finish();
        if (!self)
            co_return std::nullopt;
    }
    // The movie's picture ends with its sound, not after the session's drain.
    if (m_screenRecorder)
        m_screenRecorder->endPicture(soundEndedAt);
    if (const auto pending = std::exchange(m_pendingClient, nullptr))
        pending->cancel();
    if (const auto client = std::exchange(m_speechClient, nullptr)) {
        // The session's last words still count: the generation moves on only
        // once they are in.
        co_await client->finish();
        client->cancel();
        if (!self)
            co_return std::nullopt;
    }
    ++m_sessionGeneration;
    std::optional<QString> movie;
    if (const auto screen = std::exchange(m_screenRecorder, nullptr)) {
        movie = co_await MeetingMovie::keep(screen);
        if (!self)
            co_return std::nullopt;
    }
    // The session and the movie have both been finished by now, so the pipe has nothing left to
    // deliver to them.
    co_await m_parts->pipe.reset();
    if (!self)
        co_return std::nullopt;
    m_parts->badge.dismiss();

    const MeetingRecord record = finishedRecord(startedAt, movie);
    // The record already holds what reset() clears. Being idle before keep() means that whatever
    // the review or the notes set off finds the recorder free.
    reset();
    const std::optional<MeetingRecord> result = keep(record);
    // Set before the signal, because a second stop() waiting for stopSettled returns this value as
    // soon as it resumes.
    m_lastStopResult = result;
    emit stopSettled();
    co_return result;
}

MeetingRecord MeetingRecorder::finishedRecord(const QDateTime& startedAt, const std::optional<QString>& movie)
{
    MeetingRecord record;
    record.transcript = m_transcript.text();
    record.segments = m_transcript.finishSegments();
    record.endedAt = m_parts->clock.now();
    record.id = QUuid::createUuid();
    record.startedAt = startedAt;
    record.title = m_title;
    record.source = m_source;
    // Needs the segments filled in above. Slot 150 of the timeline begins at 150 * 20 = 3000 ms,
    // the scale that the tokens' offsets use too.
    record.speakerSources = MeetingSourceAttribution::attribute(record.segments, m_sourceTimeline);
    record.languageCode = m_transcript.dominantLanguage();
    record.recordingPath = movie;
    record.calendarMeetingID = m_calendarMeetingID;
    return record;
}

std::optional<MeetingRecord> MeetingRecorder::keep(const MeetingRecord& record)
{
    const qint64 words = MeetingTranscript::wordCount(record.transcript);
    const double seconds = double(record.startedAt.msecsTo(record.endedAt)) / 1000.0;
    // Booked before the check for an empty meeting, so one without words or a movie still counts
    // its seconds and plays the end sound.
    m_parts->settings.recordUsage(words, seconds);
    m_parts->reportUsage(seconds);
    m_parts->playSound(ProductSound::endRecording);

    // An empty meeting stores nothing.
    if (words == 0 && !record.recordingPath)
        return std::nullopt;
    // Stored first, because the review and the notes are given only the record's id.
    m_parts->store.add(record);
    m_parts->openReview(record.id);
    // Notes are made from words: a meeting with a movie but no words is stored and reviewed, yet
    // asks for none.
    if (words > 0 && m_parts->settings.meetingsAutoAnalyze() && m_parts->notesAvailable())
        m_parts->requestNotes(record.id);
    return record;
}

// The title, the transcript and the source timeline stay as they are, since title() and
// sourceTimeline() go on describing the last recording until start() replaces them.
void MeetingRecorder::reset()
{
    setPhase(Phase::Idle);
    setStartedAt(std::nullopt);
    setLiveLine(QString());
    setAudioLevel(0);
    setIsScreenRecording(false);
    setLastSpeechAt(std::nullopt);
    setUntranscribedVoiceAt(std::nullopt);
    setSilenceAcknowledgedAt(std::nullopt);
}

// Directly connected slots run inside this call, so start() and stopRecording() move the epoch and
// set their flags before they change the phase.
void MeetingRecorder::setPhase(Phase phase)
{
    m_phase = std::move(phase);
    emit phaseChanged();
}

void MeetingRecorder::setStartedAt(std::optional<QDateTime> startedAt)
{
    m_startedAt = std::move(startedAt);
    emit startedAtChanged();
}

void MeetingRecorder::setTitle(QString title)
{
    m_title = std::move(title);
    emit titleChanged();
}

void MeetingRecorder::setLiveLine(QString liveLine)
{
    m_liveLine = std::move(liveLine);
    emit liveLineChanged();
}

// The stored value is also what noteLevel() decays from, so the 0 set by start() and reset() keeps
// an old level out of the next recording.
void MeetingRecorder::setAudioLevel(double level)
{
    m_audioLevel = level;
    emit audioLevelChanged();
}

void MeetingRecorder::setIsScreenRecording(bool recording)
{
    m_isScreenRecording = recording;
    emit isScreenRecordingChanged();
}

void MeetingRecorder::setLastSpeechAt(std::optional<QDateTime> lastSpeechAt)
{
    m_lastSpeechAt = std::move(lastSpeechAt);
    emit lastSpeechAtChanged();
}

// noteActivity() measures its one-second step from this value; with none set, the next
// untranscribed voice is noted at once.
void MeetingRecorder::setUntranscribedVoiceAt(std::optional<QDateTime> voiceAt)
{
    m_untranscribedVoiceAt = std::move(voiceAt);
    emit untranscribedVoiceAtChanged();
}
