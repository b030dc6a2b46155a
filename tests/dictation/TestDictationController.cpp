// The dictation controller on fakes and virtual time: how a dictation starts, how
// its transcript reaches the panel and the target, how each ending leaves the
// panel, the clipboard, the counters and the history, and how starts, stops,
// cancels and late reports that overlap keep dictations apart.
#include "ControllerFixture.h"
#include "StartedTask.h"
#include "TestMain.h"
#include "dictation/DictationTexts.h"
#include "insertion/TextInsertionError.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

using Update = std::pair<QString, QString>;

namespace {

// Written out here in full and compared as a whole, so a change of the controller's wording has to
// be made here too.
const QString accessibilityText =
    u"Turn on Accessibility in Tamso Rorev's settings (Settings → Rorev → Enable Accessibility)."_s;

// PCM whose voice level comes out near `level` (see AudioLevel).
QByteArray pcmAtLevel(double level)
{
    // The inverse of the level formula (rms − 0.01) × 7.5. A level of 0.3 needs an rms of 0.05,
    // which makes samples of ±1638. Zero or less gives silence, because 0.01 alone would still be
    // a signal.
    const double rms = level <= 0 ? 0 : 0.01 + level / 7.5;
    // 640 bytes hold 320 samples of 16 bits. They can start uninitialized because the loop below
    // writes every one of them.
    QByteArray pcm(640, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    // The sign alternates while the magnitude stays the same, so the rms is simply that magnitude
    // / 32768. Levels up to 1 need an rms of at most 0.1433 and stay far inside the range of
    // qint16.
    for (int i = 0; i < 320; ++i)
        samples[i] = qint16(std::lround((i % 2 ? -1 : 1) * rms * 32768));
    return pcm;
}

QString statusName(const DictationStatus& status)
{
    // There is no default label, so a compiler can warn when a new kind is left out here. The
    // empty return after the switch is reached only by a value that matches none of the cases.
    switch (status.kind()) {
    case DictationStatus::Idle:
        return u"idle"_s;
    case DictationStatus::Preparing:
        return u"preparing"_s;
    case DictationStatus::Listening:
        return u"listening"_s;
    case DictationStatus::Finishing:
        return u"finishing"_s;
    case DictationStatus::Failed:
        return u"failed: "_s + status.message();
    }
    return {};
}

// The log from `from` on, without the lines of the given kinds.
QStringList logFrom(const QStringList& log, qsizetype from, const QStringList& leaveOut = {})
{
    // Kinds are compared as prefixes: "sound" drops "sound start-recording" as well as "sound
    // error tone". `from` may equal the size of the log, which gives an empty list, but must not
    // exceed it, as sliced() requires.
    QStringList lines;
    for (const QString& line : log.sliced(from)) {
        if (std::none_of(leaveOut.begin(), leaveOut.end(), [&](const QString& kind) { return line.startsWith(kind); }))
            lines.append(line);
    }
    return lines;
}

} // namespace

// Each test makes its own ControllerFixture, so no setting, transcript or log line passes from one
// to the next. The tests play the speech service through f.pipeline.client() and the sound server
// through f.pipeline.backend. What these report takes effect in f.run(), and what the controller
// does after a delay happens when f.advance() moves the virtual clock, which is why the checks of
// timing can be exact to the millisecond.
class TestDictationController : public QObject
{
    Q_OBJECT

private slots:
    void startCallsEveryPartInOrder();
    void accessibility_data();
    void accessibility();
    void titleAndAudioRoute_data();
    void titleAndAudioRoute();
    void levelRisesAtOnceAndDecays();
    void transcriptUpdates();
    void endings_data();
    void endings();
    void failureOffersAnotherMicrophone_data();
    void failureOffersAnotherMicrophone();
    void failureKeepsWhatWasSaid_data();
    void failureKeepsWhatWasSaid();
    void toggleDuringEachWaitOfTheStart_data();
    void toggleDuringEachWaitOfTheStart();
    void overlaps_data();
    void overlaps();
    void typedOnceAfterAFailureDuringTheDrain_data();
    void typedOnceAfterAFailureDuringTheDrain();
    void earlierResetSparesANewDictation();
    void unpluggedMicrophoneFailsTheDictation_data();
    void unpluggedMicrophoneFailsTheDictation();
    void cancelWhileIdle();
    void panelActions();
    void copyCurrentTranscript_data();
    void copyCurrentTranscript();
};

void TestDictationController::startCallsEveryPartInOrder()
{
    ControllerFixture f;
    f.settings.setCaptureSystemAudio(true);
    f.settings.setPreferredLanguageCode(u"de"_s);
    f.settings.setLanguageLock(true);
    // Signals are written to the same log as the calls on the fakes, so a single list shows the
    // order across both.
    QObject::connect(&f.controller.overlay(), &OverlayModel::isShowingChanged,
                     [&] { f.log.append(f.controller.overlay().isShowing() ? u"panel shown"_s : u"panel hidden"_s); });
    // Set from inside the signal, which reaches a lambda without a receiver object directly. It
    // therefore records whether the glow already ran at the moment the status became listening,
    // which a check after the start could no longer tell.
    bool glowBeforeListening = false;
    QObject::connect(&f.controller, &DictationController::statusChanged, [&] {
        f.log.append(u"status "_s + statusName(f.controller.status()));
        if (f.controller.status() == DictationStatus::Listening)
            glowBeforeListening = f.glow.isRunning();
    });

    const auto started = startTask(f.controller.start());
    f.run();

    QVERIFY(started->finished);
    // The order is the point of this test. The music is ducked before the start sound, the
    // connection is started before any audio source, and the mixer exists before the two sources
    // that feed it. The microphone comes last, and only then is listening announced, so the user
    // is not told to speak before it runs.
    QCOMPARE(f.log, QStringList({u"status preparing"_s, u"music"_s, u"panel shown"_s, u"haptic alignment"_s,
                                 u"sound start-recording"_s, u"mint"_s, u"client with temp:key"_s, u"client start"_s,
                                 u"mixer"_s, u"system audio"_s, u"microphone"_s, u"status listening"_s,
                                 u"haptic levelChange"_s}));
    QCOMPARE(f.controller.overlay().status(), DictationStatus(DictationStatus::Listening));
    QVERIFY(!glowBeforeListening);
    QVERIFY(f.glow.isRunning());
    // The computer's output is opened first, then the microphone. An empty id is what the
    // controller asks for when no preferred input is set.
    QCOMPARE(f.pipeline.backend.requested, QList<QString>({FakeAudioCaptureBackend::output, QString()}));
    // In order: the preferred language, the language lock, and speaker separation, which was left
    // off.
    QCOMPARE(f.pipeline.client().options, (RealtimeTranscriptionOptions {u"de"_s, true, false}));
    QVERIFY(!f.players.players.player(ControllerFixture::spotify).playing);
}

// Every row runs without the accessibility permission. The start fails only when text is to be
// inserted automatically and the dictation is not a try-out.
void TestDictationController::accessibility_data()
{
    QTest::addColumn<bool>("autoInsert");
    QTest::addColumn<bool>("trial");
    QTest::addColumn<bool>("fails");

    QTest::newRow("automatic insertion needs it") << true << false << true;
    QTest::newRow("without automatic insertion") << false << false << false;
    QTest::newRow("not for the try-out") << true << true << false;
}

void TestDictationController::accessibility()
{
    QFETCH(bool, autoInsert);
    QFETCH(bool, trial);
    QFETCH(bool, fails);
    ControllerFixture f;
    f.trust.setTrusted(false);
    f.settings.setAutoInsert(autoInsert);

    f.startDictation(trial);

    // The rows that need no permission only have to reach listening. Everything below describes
    // the failure.
    if (!fails) {
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
        return;
    }
    QCOMPARE(f.controller.status(), DictationStatus::failed(accessibilityText));
    QCOMPARE(f.controller.overlay().status(), DictationStatus::failed(accessibilityText));
    // The permission is checked before a credential is minted and before the start sound, so a
    // refused start costs no request and does not sound as if it had begun.
    QVERIFY(!f.log.contains(u"mint"_s));
    QVERIFY(!f.log.contains(u"sound start-recording"_s));
    // The first haptic belongs to the start and the second to the failure. Music lines are left
    // out because the ducking has its own checks below.
    QCOMPARE(logFrom(f.log, 0, {u"music"_s}), QStringList({u"haptic alignment"_s, u"haptic generic"_s}));
    // The ducking was ended: the music plays again.
    QVERIFY(!f.music.isDictating());
    QVERIFY(f.players.players.player(ControllerFixture::spotify).playing);
    QVERIFY(!f.controller.overlay().showSwitchMic());
    // A failure without the offer of another microphone stays readable for 2800 ms: the panel is
    // still there one millisecond earlier and gone on time.
    f.advance(2799ms);
    QVERIFY(f.controller.overlay().isShowing());
    f.advance(1ms);
    QVERIFY(!f.controller.overlay().isShowing());
}

void TestDictationController::titleAndAudioRoute_data()
{
    QTest::addColumn<bool>("systemAudio");
    QTest::addColumn<bool>("speakerSeparation");
    QTest::addColumn<bool>("trial");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("mixed");

    // Either setting changes the title to "Meeting", but only system audio brings in a mixer. A
    // try-out keeps the plain title and the plain route whatever the settings say.
    QTest::newRow("microphone only") << false << false << false << u"Rorev"_s << false;
    QTest::newRow("system audio") << true << false << false << u"Meeting"_s << true;
    QTest::newRow("speakers separated") << false << true << false << u"Meeting"_s << false;
    QTest::newRow("both") << true << true << false << u"Meeting"_s << true;
    QTest::newRow("try-out ignores both") << true << true << true << u"Rorev"_s << false;
}

void TestDictationController::titleAndAudioRoute()
{
    QFETCH(bool, systemAudio);
    QFETCH(bool, speakerSeparation);
    QFETCH(bool, trial);
    QFETCH(QString, title);
    QFETCH(bool, mixed);
    ControllerFixture f;
    f.settings.setCaptureSystemAudio(systemAudio);
    f.settings.setSpeakerDiarization(speakerSeparation);

    f.startDictation(trial);
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));

    QCOMPARE(f.controller.overlay().modeTitle(), title);
    // Speaker separation is asked of the service only outside a try-out. No language was set, so
    // none is passed and the lock is off.
    QCOMPARE(f.pipeline.client().options,
             (RealtimeTranscriptionOptions {std::nullopt, false, speakerSeparation && !trial}));
    // Converted to a number, `mixed` is the expected count: one mixer and one output stream, or
    // none of either.
    QCOMPARE(f.pipeline.mixers.size(), std::size_t(mixed));
    QCOMPARE(f.pipeline.backend.running(FakeAudioCaptureBackend::output), int(mixed));

    // Two different levels make two different buffers, so the checks below can tell which source a
    // buffer came from.
    const QByteArray spoken = pcmAtLevel(0.3);
    const QByteArray played = pcmAtLevel(0.6);
    // The microphone runs in every row and has to take its buffer. The result for the output is
    // not checked, because that stream runs only in the mixed rows.
    QVERIFY(f.pipeline.backend.deliver(QString(), spoken));
    f.pipeline.backend.deliver(FakeAudioCaptureBackend::output, played);
    if (mixed) {
        using Source = RealtimeAudioMixer::Source;
        // With a mixer both sources go into it, each under its own label and in the order of
        // arrival. Nothing may also go straight to the connection, or the microphone would be
        // heard twice.
        QCOMPARE(f.pipeline.mixers.back()->appended,
                 (QList<std::pair<Source, QByteArray>> {{Source::microphone, spoken}, {Source::system, played}}));
        QVERIFY(f.pipeline.client().audio.isEmpty());
        // What the mixer puts out goes to the connection.
        f.pipeline.mixers.back()->output(spoken + played);
        QCOMPARE(f.pipeline.client().audio, QList<QByteArray> {spoken + played});
    } else {
        // Without a mixer the microphone's buffer goes to the connection as it is, and what the
        // computer played does not appear there.
        QCOMPARE(f.pipeline.client().audio, QList<QByteArray> {spoken});
    }
}

void TestDictationController::levelRisesAtOnceAndDecays()
{
    ControllerFixture f;
    f.startListening();
    QList<double> shown;
    for (double level : {0.5, 0.0, 0.0, 0.8}) {
        f.pipeline.backend.deliver(QString(), pcmAtLevel(level));
        // Run after each buffer so that every level is read before the next one arrives.
        f.run();
        shown.append(f.controller.overlay().audioLevel());
    }
    // A louder report is shown at once, while after a quieter one the shown level falls to 0.72 of
    // what it was: 0.5 × 0.72 = 0.36, then 0.36 × 0.72 = 0.2592. The final 0.8 is above the
    // decayed value and replaces it.
    const QList<double> expected {0.5, 0.36, 0.2592, 0.8};
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(std::abs(shown[i] - expected[i]) < 0.002, qPrintable(u"report %1: %2"_s.arg(i).arg(shown[i])));
}

void TestDictationController::transcriptUpdates()
{
    ControllerFixture f;
    f.startListening();
    const QDateTime first = f.clock.now();
    f.pipeline.client().report(u"Hello"_s, u" wor"_s);
    f.run();
    // The blank that opens the live text is moved to the end of the committed text. "Hello" and "
    // wor" become "Hello " and "wor", so the blank is already typed and the next committed word
    // does not run into this one.
    QCOMPARE(f.controller.overlay().finalText(), u"Hello "_s);
    QCOMPARE(f.controller.overlay().partialText(), u"wor"_s);
    QCOMPARE(f.keys.typedText(), u"Hello "_s);
    QVERIFY(f.glow.hasSpoken());
    QCOMPARE(f.glow.lastSpoke(), first);

    // The same texts again are not new speech; new live text is.
    f.advance(100ms);
    f.pipeline.client().report(u"Hello"_s, u" wor"_s);
    f.run();
    QCOMPARE(f.glow.lastSpoke(), first);
    f.pipeline.client().report(u"Hello"_s, u" world"_s);
    f.run();
    QCOMPARE(f.glow.lastSpoke(), f.clock.now());

    // A change of mode takes effect at the next update: nothing more is typed.
    f.settings.setMode(DictationMode::Note);
    f.pipeline.client().report(u"Hello world"_s, u" and"_s);
    f.run();
    // The panel goes on following the transcript in the new mode. Only the typing has ended, which
    // is why the typed text below lacks "world".
    QCOMPARE(f.controller.overlay().finalText(), u"Hello world "_s);
    QCOMPARE(f.keys.typedText(), u"Hello "_s);
}

void TestDictationController::endings_data()
{
    QTest::addColumn<DictationMode>("mode");
    QTest::addColumn<bool>("autoInsert");
    QTest::addColumn<bool>("trial");
    QTest::addColumn<QList<Update>>("updates");
    QTest::addColumn<bool>("typingFails");
    QTest::addColumn<DictationStatus>("status");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("historyMode"); // empty: no entry
    QTest::addColumn<qint64>("words");
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<int>("hideAfter"); // ms after the stop; -1: stays shown
    QTest::addColumn<int>("resetAfter"); // ms after the stop; -1: none

    const DictationMode clean = DictationMode::Clean;
    // The second report commits what the first one had only as live text, so the final transcript
    // is "Hello world" and counts as two words.
    const QList<Update> hello {{u"Hello"_s, u" wor"_s}, {u"Hello world"_s, QString()}};
    const DictationStatus idle = DictationStatus::Idle;
    const DictationStatus noAudio = DictationStatus::failed(u"No audio"_s);
    const QStringList ended {u"sound end-recording"_s};

    // Without speech the stop ends as a failure that offers another microphone. The panel waits
    // for the user, so it is neither hidden nor reset.
    QTest::newRow("nothing said") << clean << true << false << QList<Update>() << false << noAudio << QString() << false
                                  << QString() << QString() << qint64(0) << QStringList {u"sound error tone"_s} << -1
                                  << -1;
    // Typed live like any committed text, yet nothing said.
    QTest::newRow("only blanks said") << clean << true << false << QList<Update> {{u" \n "_s, QString()}} << false
                                      << noAudio << u" \n "_s << false << QString() << QString() << qint64(0)
                                      << QStringList {u"sound error tone"_s} << -1 << -1;
    // The words are already in the target when the stop comes, so nothing is pasted. The clipboard
    // and the history receive the whole text all the same.
    QTest::newRow("typed live") << clean << true << false << hello << false << idle << u"Hello world"_s << false
                                << u"Hello world"_s << u"clean"_s << qint64(2) << ended << 0 << 1000;
    // Typing breaks off after three units, "Hel". The whole text is still copied, counted and kept
    // in the history. The end sound is left out, and the panel stays 2400 ms so that the message
    // can be read.
    QTest::newRow("live typing fails") << clean << true << false << hello << true
                                       << DictationStatus::failed(
                                              u"Copied — The active app did not accept the dictated text."_s)
                                       << u"Hel"_s << false << u"Hello world"_s << u"clean"_s << qint64(2)
                                       << QStringList() << 2400 << 2600;
    // A note is not typed live, because its layout is known only at the end, and is pasted in one
    // piece. The bullets count as words: "•", "Buy", "milk.", "•", "Call" and "Anna." make six.
    QTest::newRow("note pasted") << DictationMode(DictationMode::Note) << true << false
                                 << QList<Update> {{u"Buy milk. Call"_s, u" Anna."_s}} << false << idle << QString()
                                 << true << u"• Buy milk.\n• Call Anna."_s << u"note"_s << qint64(6) << ended << 0
                                 << 1000;
    QTest::newRow("automatic insertion off") << clean << false << false << hello << false << idle << QString() << false
                                             << u"Hello world"_s << u"clean"_s << qint64(2) << ended << 0 << 1000;
    // A try-out is counted but leaves no history entry and types nothing. Its text also stays in
    // the overlay, hence no reset.
    QTest::newRow("try-out") << clean << true << true << hello << false << idle << QString() << false
                             << u"Hello world"_s << QString() << qint64(2) << ended << 0 << -1;
}

void TestDictationController::endings()
{
    QFETCH(DictationMode, mode);
    QFETCH(bool, autoInsert);
    QFETCH(bool, trial);
    QFETCH(QList<Update>, updates);
    QFETCH(bool, typingFails);
    QFETCH(DictationStatus, status);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, clipboard);
    QFETCH(QString, historyMode);
    QFETCH(qint64, words);
    QFETCH(QStringList, sounds);
    QFETCH(int, hideAfter);
    QFETCH(int, resetAfter);
    ControllerFixture f;
    f.settings.setMode(mode);
    f.settings.setAutoInsert(autoInsert);
    f.settings.setHistoryEnabled(true);
    if (typingFails)
        f.keys.failAfterUnits(3);

    // Connected before the start, so that it sees the flag go up. An ordinary dictation must not
    // signal a change at all.
    QSignalSpy trialFlag(&f.controller, &DictationController::isOnboardingTrialChanged);
    f.startDictation(trial);
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
    QCOMPARE(f.controller.isOnboardingTrial(), trial);
    QCOMPARE(trialFlag.size(), trial ? 1 : 0);
    for (const auto& [finalText, liveText] : updates) {
        f.pipeline.client().report(finalText, liveText);
        f.run();
    }
    // Speaking time for the usage counter, which is compared with 1.5 seconds below.
    f.advance(1500ms);

    // Marks where the stop begins, so that sounds and client calls of the start are not counted
    // among those of the ending.
    const qsizetype logBefore = f.log.size();
    const auto stopped = startTask(f.controller.stop());
    f.run();
    // The clock moves in single milliseconds so that it halts at the moment the stop finishes:
    // hideAfter and resetAfter are measured from there, and a larger step could overshoot it. When
    // no timer is left the loop ends too, so a stop that hangs fails the check below instead of
    // looping forever.
    while (!stopped->finished && f.clock.pendingCount() > 0) {
        f.clock.advance(1ms);
        f.run();
    }
    QVERIFY(stopped->finished);

    QCOMPARE(f.controller.status(), status);
    QCOMPARE(f.controller.overlay().status(), status);
    QCOMPARE(f.keys.typedText(), typed);
    QCOMPARE(!f.keys.chords().isEmpty(), pasted);
    QCOMPARE(f.clipboard.text(), clipboard);
    QCOMPARE(f.settings.usageWords(), words);
    // Holds in both directions: a dictation with words adds its time, and one without words must
    // not add any.
    QCOMPARE(f.settings.usageSeconds() >= 1.5, words > 0);
    QCOMPARE(f.history.entries().size(), qsizetype(historyMode.isEmpty() ? 0 : 1));
    if (!historyMode.isEmpty()) {
        const HistoryEntry& entry = f.history.entries().constFirst();
        QCOMPARE(entry.mode, historyMode);
        // History and clipboard hold the same text, so one column serves both.
        QCOMPARE(entry.text, clipboard);
        QCOMPARE(entry.languageCode, std::nullopt);
        QVERIFY(QFileInfo::exists(f.history.filePath()));
    }
    QCOMPARE(f.controller.trialTranscript(), trial ? clipboard : QString());
    // Cleared by a stop that delivered and by one that failed alike.
    QVERIFY(!f.controller.isOnboardingTrial());
    // Read once more by name through the meta-object, so the declared property has to agree with
    // the getter.
    QCOMPARE(f.controller.property("isOnboardingTrial"), QVariant(false));
    // With the client, music and haptic lines left out, what remains is the sound of the ending:
    // one for a delivery, another for silence, none when typing failed.
    QCOMPARE(logFrom(f.log, logBefore, {u"client"_s, u"music"_s, u"haptic"_s}), sounds);
    // The connection is closed also when the service finished before the drain.
    QCOMPARE(logFrom(f.log, logBefore, {u"music"_s, u"haptic"_s, u"sound"_s}),
             QStringList({u"client finish"_s, u"client cancel"_s}));
    QVERIFY(!f.pipeline.isCapturing());
    QVERIFY(f.players.players.player(ControllerFixture::spotify).playing);
    QCOMPARE(f.controller.overlay().showSwitchMic(), status == DictationStatus::failed(u"No audio"_s));

    // The panel and the overlay afterwards, on the virtual clock.
    const auto isReset = [&] {
        // Idle alone does not prove a reset, because a delivered dictation is idle at once while
        // its text is still shown. The text and the offer of another microphone have to be gone
        // too.
        return f.controller.overlay().finalText().isEmpty() && f.controller.status() == DictationStatus::Idle
               && !f.controller.overlay().showSwitchMic();
    };
    const QString finalShown = f.controller.overlay().finalText();
    int elapsed = 0;
    // Takes times counted from the end of the stop and moves the clock by the difference, so calls
    // must come in ascending order. After 2399, a call with 2400 advances by 1 ms.
    const auto advanceTo = [&](int ms) {
        f.advance(std::chrono::milliseconds(ms - elapsed));
        elapsed = ms;
    };
    // A panel that hides at 0 has no earlier moment to look at, so this check is left out for it.
    if (hideAfter > 0) {
        advanceTo(hideAfter - 1);
        QVERIFY(f.controller.overlay().isShowing());
    }
    if (hideAfter >= 0) {
        advanceTo(hideAfter);
        QVERIFY(!f.controller.overlay().isShowing());
    }
    if (resetAfter >= 0) {
        advanceTo(resetAfter - 1);
        // Just before its time the reset must not have happened. A dictation without text is
        // exempt, since it can look reset from the start.
        QVERIFY(!isReset() || finalShown.isEmpty());
        advanceTo(resetAfter);
        QVERIFY(isReset());
    }
    // Long after every delay: a panel that should stay is still shown, and one that was hidden has
    // not come back.
    advanceTo(10000);
    QCOMPARE(f.controller.overlay().isShowing(), hideAfter < 0);
    if (resetAfter < 0) {
        QCOMPARE(f.controller.status(), status);
        QCOMPARE(f.controller.overlay().finalText(), finalShown);
    }
}

void TestDictationController::failureOffersAnotherMicrophone_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("offer");

    // The offer depends on the wording of the message. "No audio", "microphone" and "switch mic"
    // bring it in any case, while "Mic" on its own and errors of the service do not.
    QTest::newRow("no audio") << u"No audio"_s << true;
    QTest::newRow("microphone access") << u"Microphone access is required for dictation."_s << true;
    QTest::newRow("format") << u"The microphone audio format could not be converted."_s << true;
    QTest::newRow("switch mic") << u"The selected microphone is unavailable. Switch mic."_s << true;
    QTest::newRow("any case") << u"MICROPHONE busy, SWITCH MIC"_s << true;
    QTest::newRow("service stopped") << u"The speech service stopped responding. Try again."_s << false;
    QTest::newRow("service error") << u"Speech service error 503."_s << false;
    QTest::newRow("mic alone is not enough") << u"Mic unplugged"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestDictationController::failureOffersAnotherMicrophone()
{
    QFETCH(QString, message);
    QFETCH(bool, offer);
    ControllerFixture f;
    // With system audio on there are two sources to end, so isCapturing() below also covers the
    // output stream.
    f.settings.setCaptureSystemAudio(true);
    f.startListening();
    f.pipeline.client().report(u"Hello"_s, u" wor"_s);
    f.run();

    f.pipeline.client().reportError(message);
    f.run();

    // What was said is on the clipboard, and the message says so.
    const DictationStatus failed = DictationStatus::failed(u"Copied — "_s + message);
    QCOMPARE(f.controller.status(), failed);
    QCOMPARE(f.controller.overlay().status(), failed);
    QCOMPARE(f.controller.overlay().showSwitchMic(), offer);
    QVERIFY(f.pipeline.client().cancelled);
    QVERIFY(!f.pipeline.isCapturing());
    QVERIFY(!f.music.isDictating());
    QCOMPARE(f.haptics.performed.constLast(), u"generic"_s);
    // Nothing is counted, and the glow goes on until the next ending.
    QCOMPARE(f.settings.usageWords(), qint64(0));
    QVERIFY(f.glow.isRunning());

    // Without the offer the panel hides at 2800 ms and the status and text are reset at 3000 ms.
    // With it neither happens, so the user can still pick a microphone and see what was heard.
    f.advance(2799ms);
    QVERIFY(f.controller.overlay().isShowing());
    f.advance(1ms);
    QCOMPARE(f.controller.overlay().isShowing(), offer);
    f.advance(199ms);
    QCOMPARE(f.controller.status(), failed);
    f.advance(1ms);
    QCOMPARE(f.controller.status(), offer ? failed : DictationStatus::Idle);
    QCOMPARE(f.controller.overlay().finalText(), offer ? u"Hello "_s : QString());
    f.advance(10s);
    QCOMPARE(f.controller.overlay().isShowing(), offer);
}

void TestDictationController::failureKeepsWhatWasSaid_data()
{
    QTest::addColumn<DictationMode>("mode");
    QTest::addColumn<bool>("autoInsert");
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("trial");
    QTest::addColumn<QList<Update>>("updates");
    QTest::addColumn<QString>("kept"); // empty: nothing kept, the message as it came

    const DictationMode clean = DictationMode::Clean;
    // The live text counts as said: "So the plan" and " is rea" are kept together, although the
    // last word was never finished.
    const QList<Update> spoken {{u"So the plan"_s, u" is rea"_s}};
    const QString whole = u"So the plan is rea"_s;

    QTest::newRow("typed live, history on") << clean << true << true << false << spoken << whole;
    QTest::newRow("automatic insertion off") << clean << false << true << false << spoken << whole;
    QTest::newRow("history off") << clean << true << false << false << spoken << whole;
    QTest::newRow("note mode") << DictationMode(DictationMode::Note) << true << true << false
                               << QList<Update> {{u"Buy milk. Call"_s, u" Anna"_s}} << u"• Buy milk.\n• Call Anna"_s;
    QTest::newRow("try-out: no history") << clean << true << true << true << spoken << whole;
    QTest::newRow("nothing said yet") << clean << true << true << false << QList<Update>() << QString();
    QTest::newRow("only blanks said") << clean << true << true << false << QList<Update> {{u" "_s, u"\n"_s}}
                                      << QString();
}

// A failure while the user speaks (the key ran out, the network or the
// microphone went) keeps every word heard so far, typed or not.
void TestDictationController::failureKeepsWhatWasSaid()
{
    QFETCH(DictationMode, mode);
    QFETCH(bool, autoInsert);
    QFETCH(bool, history);
    QFETCH(bool, trial);
    QFETCH(QList<Update>, updates);
    QFETCH(QString, kept);
    ControllerFixture f;
    f.settings.setMode(mode);
    f.settings.setAutoInsert(autoInsert);
    f.settings.setHistoryEnabled(history);
    // Something of the user's own on the clipboard shows that a failure without any words leaves
    // it alone.
    f.clipboard.writeText(u"the user's own"_s);
    f.startDictation(trial);
    for (const auto& [finalText, liveText] : updates) {
        f.pipeline.client().report(finalText, liveText);
        f.run();
    }

    const QString message = u"The speech connection was interrupted."_s;
    f.pipeline.client().reportError(message);
    // A second report of the same failure keeps nothing twice.
    f.pipeline.client().reportError(message);
    f.run();

    QCOMPARE(f.controller.status(), DictationStatus::failed(kept.isEmpty() ? message : u"Copied — "_s + message));
    QCOMPARE(f.clipboard.text(), kept.isEmpty() ? u"the user's own"_s : kept);
    // An entry needs all three: words to keep, the history turned on, and a dictation that is not
    // a try-out.
    const bool inHistory = !kept.isEmpty() && history && !trial;
    QCOMPARE(f.history.entries().size(), qsizetype(inHistory ? 1 : 0));
    if (inHistory) {
        QCOMPARE(f.history.entries().constFirst().text, kept);
        QCOMPARE(f.history.entries().constFirst().mode, mode == DictationMode::Note ? u"note"_s : u"clean"_s);
        QVERIFY(QFileInfo::exists(f.history.filePath()));
    }
    // A failed dictation is not counted as usage even though its text was kept.
    QCOMPARE(f.settings.usageWords(), qint64(0));
    // Nothing more reaches the target after the failure.
    const QString typed = f.keys.typedText();
    f.pipeline.client().report(u"So the plan is ready."_s, QString());
    f.run();
    QCOMPARE(f.keys.typedText(), typed);
    QCOMPARE(f.history.entries().size(), qsizetype(inHistory ? 1 : 0));

    // The microphone's own failure keeps the text and still offers another microphone.
    if (kept.isEmpty() || trial)
        return;
    // Past the reset at 3000 ms, so the second dictation starts from idle and not from the failed
    // status.
    f.advance(5s);
    // Emptied so that the text found below can only come from the second failure.
    f.clipboard.writeText(QString());
    f.startListening();
    f.pipeline.client().report(u"Again"_s, QString());
    f.run();
    f.pipeline.client().reportError(u"The selected microphone is unavailable. Switch mic."_s);
    f.run();
    QCOMPARE(f.controller.status(),
             DictationStatus::failed(u"Copied — The selected microphone is unavailable. Switch mic."_s));
    QVERIFY(f.controller.overlay().showSwitchMic());
    // In note mode even a single item gets its bullet, so the kept text is laid out as a delivered
    // note would be.
    QCOMPARE(f.clipboard.text(), mode == DictationMode::Note ? u"• Again"_s : u"Again"_s);
    // Each of the two failures added its own entry, or neither did when the history is off.
    QCOMPARE(f.history.entries().size(), qsizetype(history ? 2 : 0));
}

void TestDictationController::toggleDuringEachWaitOfTheStart_data()
{
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QStringList>("made"); // what the start made before it gave up

    // The rows follow the order of the start. Each lists what exists by the time of its wait, so
    // the lists grow from nothing to all four parts.
    QTest::newRow("credential") << u"credential"_s << QStringList();
    QTest::newRow("connection") << u"connection"_s << QStringList {u"client"_s};
    QTest::newRow("system audio") << u"system audio"_s << QStringList {u"client"_s, u"mixer"_s, u"system audio"_s};
    QTest::newRow("microphone") << u"microphone"_s
                                << QStringList {u"client"_s, u"mixer"_s, u"system audio"_s, u"microphone"_s};
}

void TestDictationController::toggleDuringEachWaitOfTheStart()
{
    QFETCH(QString, wait);
    QFETCH(QStringList, made);
    ControllerFixture f;
    f.settings.setCaptureSystemAudio(true);
    // One step is held and the others finish by themselves, so the start stops at exactly the wait
    // named in the row. This has to be arranged before the start, which creates the client on its
    // way.
    if (wait == u"credential"_s)
        f.pipeline.mintStep.held = true;
    else if (wait == u"connection"_s)
        f.pipeline.prepareClient = [](FakeSpeechClient& client) {
            client.startStep.held = true;
        };
    else if (wait == u"system audio"_s)
        f.pipeline.backend.outcomes[FakeAudioCaptureBackend::output].pending = true;
    else
        f.pipeline.backend.outcomes[QString()].pending = true;
    QList<DictationStatus> statuses;
    QObject::connect(&f.controller, &DictationController::statusChanged,
                     [&] { statuses.append(f.controller.status()); });

    const auto started = startTask(f.controller.start());
    f.run();
    QVERIFY(!started->finished);
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Preparing));

    // While a dictation is being prepared, toggle() acts as a stop and not as a second start.
    const auto toggled = startTask(f.controller.toggle());
    f.run();
    // Whatever the start still waits for comes now, or fails with the closed connection.
    f.pipeline.mintStep.release();
    f.pipeline.backend.finishStarts(FakeAudioCaptureBackend::output);
    f.pipeline.backend.finishStarts(QString());
    f.run();
    f.advance(100ms);

    QVERIFY(toggled->finished);
    QVERIFY(started->finished);
    // Listening is missing on purpose. The wait that was released late must not carry the start on
    // after it was given up, and since nothing was heard the ending is "No audio".
    QCOMPARE(statuses, QList<DictationStatus>({DictationStatus::Preparing, DictationStatus::Finishing,
                                               DictationStatus::failed(u"No audio"_s)}));
    QCOMPARE(f.log.count(u"sound error tone"_s), 1);
    QStringList madeParts;
    for (const QString& line : f.log) {
        for (const QString& part : {u"client"_s, u"mixer"_s, u"system audio"_s, u"microphone"_s}) {
            // A part counts when its line is the bare name or the name followed by " with".
            // "client with temp:key" is therefore counted as a client, while "client start" and
            // "client cancel" are not counted again.
            if (line == part || line.startsWith(part + u" with"_s))
                madeParts.append(part);
        }
    }
    QCOMPARE(madeParts, made);
    QVERIFY(!f.pipeline.isCapturing());
    // In the credential row no client was made and there is nothing to check. In the others the
    // one that was made must have been closed.
    for (const auto& client : f.pipeline.clients)
        QVERIFY(client->cancelled);
    QVERIFY(!f.music.isDictating());
    QVERIFY(!f.glow.isRunning());
    QCOMPARE(f.settings.usageWords(), qint64(0));
}

void TestDictationController::overlaps_data()
{
    QTest::addColumn<QString>("overlap");

    QTest::newRow("a second stop while the first drains") << u"second stop"_s;
    QTest::newRow("a cancel during the drain") << u"cancel during the drain"_s;
    QTest::newRow("a cancel during the delivery") << u"cancel during the delivery"_s;
    QTest::newRow("late reports after a cancel and a new start") << u"late after cancel"_s;
    QTest::newRow("late reports after a failure and a new start") << u"late after failure"_s;
    QTest::newRow("a start while a stop delivers after a failure") << u"start while delivering"_s;
}

void TestDictationController::overlaps()
{
    QFETCH(QString, overlap);
    ControllerFixture f;
    f.settings.setHistoryEnabled(true);
    // Holding this step keeps a stop waiting for the service's last words until the test releases
    // it. It applies to every client made later too, including that of a second dictation.
    f.pipeline.prepareClient = [](FakeSpeechClient& client) {
        client.finishStep.held = true;
    };
    f.startListening();
    f.pipeline.client().report(u"Hello world"_s, QString());
    f.run();
    QCOMPARE(f.keys.typedText(), u"Hello world"_s);
    f.advance(1s);
    // Kept by reference, because after a new start f.pipeline.client() gives the newer client and
    // the old one could no longer be made to report.
    FakeSpeechClient& first = f.pipeline.client();

    if (overlap == u"second stop"_s) {
        const auto stopping = startTask(f.controller.stop());
        f.run();
        // Finished without a run in between: a toggle during the drain returns at once and leaves
        // the ending to the first stop.
        const auto again = startTask(f.controller.toggle());
        QVERIFY(again->finished);
        first.report(u"Hello world again."_s, QString());
        f.run();
        first.finishStep.release();
        f.advance(500ms);
        QVERIFY(stopping->finished);
        // The service was asked to finish only once, and the checks below find a single sound, one
        // history entry and three words, so the second stop repeated nothing.
        QCOMPARE(first.finishCalls, 1);
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Idle));
        QCOMPARE(f.keys.typedText(), u"Hello world again."_s);
        QCOMPARE(f.log.count(u"sound end-recording"_s), 1);
        QCOMPARE(f.history.entries().size(), qsizetype(1));
        QCOMPARE(f.settings.usageWords(), qint64(3));
    } else if (overlap == u"cancel during the drain"_s || overlap == u"cancel during the delivery"_s) {
        const bool duringDelivery = overlap == u"cancel during the delivery"_s;
        // The target has to be brought forward again before the last words, which takes its time.
        f.windows.bringToFront(InsertionFixture::ownProcess);
        f.windows.setActivationDelay(400ms);
        const auto stopping = startTask(f.controller.stop());
        f.run();
        first.report(u"Hello world again."_s, QString());
        f.run();
        if (duringDelivery) {
            first.finishStep.release();
            // 100 ms lie inside the activation delay of 400 ms. The stop is still waiting to type
            // its last words, but has already counted all three.
            f.advance(100ms);
            QVERIFY(!stopping->finished);
            QCOMPARE(f.settings.usageWords(), qint64(3));
        }
        f.controller.cancel();
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Idle));
        // The held step is let go after the cancel, so the stop runs on to its end. It must then
        // type nothing, copy nothing and give neither the sound nor the haptic of an ending.
        first.finishStep.release();
        f.advance(1s);
        QVERIFY(stopping->finished);
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Idle));
        QCOMPARE(f.keys.typedText(), u"Hello world"_s);
        QVERIFY(!f.log.contains(u"sound end-recording"_s));
        QVERIFY(!f.log.contains(u"haptic generic"_s));
        QCOMPARE(f.clipboard.text(), QString());
        // Only a cancel during the drain comes early enough to leave the history and the counters
        // untouched. During the delivery the words were counted before it.
        if (!duringDelivery) {
            QCOMPARE(f.history.entries().size(), qsizetype(0));
            QCOMPARE(f.settings.usageWords(), qint64(0));
        }
        f.windows.setActivationDelay(0ms);
        // The next dictation is unaffected by the stop that was cancelled.
        f.startListening();
        f.pipeline.client().report(u"Next"_s, QString());
        f.run();
        QCOMPARE(f.controller.overlay().finalText(), u"Next"_s);
    } else if (overlap == u"late after cancel"_s || overlap == u"late after failure"_s) {
        if (overlap == u"late after cancel"_s) {
            // There is no run before the cancel, so both reports are still under way when it comes
            // and arrive only once the next dictation has begun.
            first.report(u"Hello world, old"_s, QString());
            first.reportError(u"Speech service error 503."_s);
            f.controller.cancel();
        } else {
            first.reportError(u"The speech service stopped responding. Try again."_s);
            // This failure is handled first, which ends the dictation. The two reports after it
            // are the late ones.
            f.run();
            first.report(u"Hello world, old"_s, QString());
            first.reportError(u"The speech connection was interrupted."_s);
        }
        f.controller.start();
        // The second client exists even before the run, so the late reports of the first one
        // arrive while a new dictation is there to be disturbed.
        QCOMPARE(f.pipeline.clients.size(), std::size_t(2));
        f.run();
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
        QCOMPARE(f.controller.overlay().finalText(), QString());
        QCOMPARE(f.keys.typedText(), u"Hello world"_s);
        QVERIFY(!f.pipeline.client().cancelled);
        f.pipeline.client().report(u"New"_s, QString());
        f.run();
        // The words of both dictations stand next to each other without a blank, as each types
        // only its own text. The late ", old" is missing.
        QCOMPARE(f.keys.typedText(), u"Hello worldNew"_s);
    } else if (overlap == u"start while delivering"_s) {
        const auto stopping = startTask(f.controller.stop());
        f.run();
        first.report(u"Hello world again."_s, QString());
        // The error arrives while the stop is still draining. The status turns to failed, but the
        // stop has not finished.
        first.reportError(u"Speech service error 503."_s);
        f.run();
        QCOMPARE(f.controller.status(), DictationStatus::failed(u"Speech service error 503."_s));
        // The stop still owns the transcript: no new dictation may close it.
        f.controller.start();
        f.controller.startOnboardingTrial();
        f.controller.retryWithSelectedMicrophone();
        f.run();
        // One credential for the whole test so far: none of the three ways to start got past the
        // stop that was still running.
        QCOMPARE(f.log.count(u"mint"_s), 1);
        first.finishStep.release();
        f.advance(500ms);
        QVERIFY(stopping->finished);
        // The stop delivered the words despite the error, so the failed status gives way to idle.
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Idle));
        QCOMPARE(f.keys.typedText(), u"Hello world again."_s);
        QCOMPARE(f.history.entries().size(), qsizetype(1));
        // With the stop finished the same call works again and mints a second credential.
        f.controller.start();
        f.run();
        QCOMPARE(f.log.count(u"mint"_s), 2);
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
        return;
    }
    // Every dictation but the latest must have closed its connection, whichever way it ended.
    for (qsizetype i = 0; i + 1 < qsizetype(f.pipeline.clients.size()); ++i)
        QVERIFY(f.pipeline.clients[std::size_t(i)]->cancelled);
    // One microphone stream for a running dictation and none otherwise, so an earlier one has not
    // left its stream open.
    QCOMPARE(f.pipeline.backend.running(QString()), f.controller.status().isActive() ? 1 : 0);
}

void TestDictationController::typedOnceAfterAFailureDuringTheDrain_data()
{
    QTest::addColumn<QString>("typing"); // of the last words when the failure comes

    // The three rows place the error at different points of the final typing: before it starts,
    // while it waits for the target window, and in the middle of the words.
    QTest::newRow("before the last words are typed") << u"not begun"_s;
    QTest::newRow("while the last words are typed") << u"waiting for the target"_s;
    // As on X11 while the user still holds the shortcut's Alt.
    QTest::newRow("paused mid-addition") << u"paused"_s;
}

void TestDictationController::typedOnceAfterAFailureDuringTheDrain()
{
    QFETCH(QString, typing);
    ControllerFixture f;
    f.settings.setHistoryEnabled(true);
    f.pipeline.prepareClient = [](FakeSpeechClient& client) {
        client.finishStep.held = true;
    };
    f.startListening();
    FakeSpeechClient& client = f.pipeline.client();
    client.report(u"Hello world"_s, QString());
    f.run();
    QCOMPARE(f.keys.typedText(), u"Hello world"_s);
    f.advance(1s);

    const auto stopping = startTask(f.controller.stop());
    f.run();
    if (typing == u"waiting for the target"_s) {
        f.windows.bringToFront(InsertionFixture::ownProcess);
        f.windows.setActivationDelay(100ms);
    } else if (typing == u"paused"_s) {
        // The count includes what is already typed: 14 units are the 11 of "Hello world" and 3
        // more, " ag".
        f.keys.pauseAfterUnits(u"Hello world ag"_s.size());
    }
    // The service's last words, then an error: the drain ends in a failure.
    client.report(u"Hello world again."_s, QString());
    // Without this run the words and the error are handled together, so the error comes before any
    // of the last words is typed.
    if (typing != u"not begun"_s)
        f.run();
    client.reportError(u"Speech service error 503."_s);
    f.run();
    // The message has no "Copied — " in front, unlike a failure while the user speaks, because the
    // stop is still going to deliver the text.
    QCOMPARE(f.controller.status(), DictationStatus::failed(u"Speech service error 503."_s));
    QVERIFY(!stopping->finished);
    // The client ends the drain once it has closed.
    client.finishStep.release();
    f.advance(1s);
    if (typing == u"paused"_s) {
        // The stop waits for the paused typing. Neither the error nor the closed connection makes
        // it give up or begin the text again.
        QVERIFY(!stopping->finished);
        QCOMPARE(f.keys.typedText(), u"Hello world ag"_s);
        f.keys.resumeTyping();
        f.advance(1s);
    }

    QVERIFY(stopping->finished);
    // The failure and the stop both know the last words, yet only one of them may insert them. A
    // second insertion would show here as repeated text, or below as a paste chord.
    QCOMPARE(f.keys.typedText(), u"Hello world again."_s);
    QVERIFY(f.keys.chords().isEmpty());
    QCOMPARE(f.clipboard.text(), u"Hello world again."_s);
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Idle));
    QCOMPARE(f.history.entries().size(), qsizetype(1));
    QCOMPARE(f.settings.usageWords(), qint64(3));
}

void TestDictationController::earlierResetSparesANewDictation()
{
    ControllerFixture f;
    f.startListening();
    f.pipeline.client().reportError(u"Speech service error 500."_s);
    f.run();
    // Inside the 2800 and 3000 ms after which a failure hides the panel and resets it, so both are
    // still to come.
    f.advance(1s);

    f.startListening();
    f.pipeline.client().report(u"Hello"_s, u" again"_s);
    f.run();
    // Now 4 seconds after the failure. Had its reset survived the new start, it would have fallen
    // in the middle of this dictation and cleared the text.
    f.advance(3s);
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
    QCOMPARE(f.controller.overlay().finalText(), u"Hello "_s);
}

void TestDictationController::unpluggedMicrophoneFailsTheDictation_data()
{
    QTest::addColumn<bool>("systemAudio");

    // With system audio the output stream could go on by itself, so the loss of the microphone has
    // to end that one too.
    QTest::newRow("microphone alone") << false;
    QTest::newRow("with system audio") << true;
}

void TestDictationController::unpluggedMicrophoneFailsTheDictation()
{
    QFETCH(bool, systemAudio);
    ControllerFixture f;
    f.settings.setCaptureSystemAudio(systemAudio);
    f.startListening();
    f.pipeline.client().report(u"Hello"_s, u" wor"_s);
    f.run();

    // The sound server ends the microphone's stream by itself.
    f.pipeline.backend.end(QString());
    f.run();

    // The message may also say that what was said is kept.
    const DictationStatus failed = f.controller.status();
    QCOMPARE(failed.kind(), DictationStatus::Failed);
    QVERIFY2(failed.message().endsWith(u"The selected microphone is unavailable. Switch mic."_s),
             qPrintable(failed.message()));
    QCOMPARE(f.controller.overlay().status(), failed);
    QVERIFY(f.controller.overlay().showSwitchMic());
    QVERIFY(f.pipeline.client().cancelled);
    QVERIFY(!f.pipeline.isCapturing());
    QVERIFY(!f.music.isDictating());
    // Not listening on forever: the offer stays until the user acts on it.
    f.advance(10s);
    QCOMPARE(f.controller.status(), failed);
    QVERIFY(f.controller.overlay().isShowing());
}

void TestDictationController::cancelWhileIdle()
{
    ControllerFixture f;
    f.controller.overlay().setFinalText(u"left over"_s);
    // Moves the clock away from its starting time, so that the revealStart() checked below can
    // only have been set by the cancel.
    f.advance(1s);
    f.controller.cancel();
    f.run();

    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Idle));
    // Withdrawn at once.
    QVERIFY(!f.controller.overlay().isShowing());
    QCOMPARE(f.controller.overlay().revealStart(), f.clock.now());
    // The text outlives the panel by 250 ms: it is still there after 249 and cleared one
    // millisecond later.
    f.advance(249ms);
    QCOMPARE(f.controller.overlay().finalText(), u"left over"_s);
    f.advance(1ms);
    QCOMPARE(f.controller.overlay().finalText(), QString());
    // With no dictation to end, a cancel gives no sound and no haptic and calls no client.
    QCOMPARE(logFrom(f.log, 0, {u"music"_s}), QStringList());
}

void TestDictationController::panelActions()
{
    ControllerFixture f;
    // The preferred microphone is listed as present, but its stream fails when it is opened. The
    // start therefore gets as far as the microphone, its last step, before it fails.
    f.settings.setPreferredInputUID(u"usb-mic"_s);
    f.pipeline.sources.listing = {{{1, u"usb-mic"_s, u"USB microphone"_s, false, false}}, QString()};
    f.pipeline.backend.outcomes[u"usb-mic"_s].error = AudioRecordingError(AudioRecordingError::StreamFailed, u"gone"_s);
    f.controller.start();
    f.run();
    const DictationStatus unavailable =
        DictationStatus::failed(u"The selected microphone is unavailable. Switch mic."_s);
    QCOMPARE(f.controller.status(), unavailable);
    QVERIFY(f.controller.overlay().showSwitchMic());

    // Dismissed: hidden at once, reset shortly after.
    f.controller.dismissOverlay();
    QVERIFY(!f.controller.overlay().showSwitchMic());
    // A dismissed panel is reset after 200 ms. A failure with the offer would otherwise stay until
    // the user acts.
    f.advance(199ms);
    QCOMPARE(f.controller.status(), unavailable);
    f.advance(1ms);
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Idle));
    QVERIFY(!f.controller.overlay().isShowing());

    // Retried with the microphone the user picked in the panel.
    f.controller.start();
    f.run();
    QCOMPARE(f.controller.status(), unavailable);
    // An empty id selects the default input, which has no failure arranged, so the retry can
    // succeed.
    f.settings.setPreferredInputUID(QString());
    f.controller.retryWithSelectedMicrophone();
    f.run();
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
    QVERIFY(!f.controller.overlay().showSwitchMic());
    QCOMPARE(f.pipeline.backend.requested.constLast(), QString());
    // Not while a dictation runs.
    f.controller.retryWithSelectedMicrophone();
    f.run();
    // Two failed starts and the retry make three. The retry during the running dictation adds
    // none.
    QCOMPARE(f.log.count(u"mint"_s), 3);
}

void TestDictationController::copyCurrentTranscript_data()
{
    QTest::addColumn<Update>("update");
    QTest::addColumn<QString>("onClipboard");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QStringList>("writes");

    QTest::newRow("committed and live text")
        << Update(u"Hello"_s, u" wor"_s) << u"old"_s << true << QStringList {u"text:Hello wor"_s};
    // The clipboard already holds the text, so the copy counts as done without another write.
    QTest::newRow("already there") << Update(u"Hello"_s, u" wor"_s) << u"Hello wor"_s << true << QStringList();
    QTest::newRow("nothing to copy") << Update() << u"old"_s << false << QStringList();
    // Pasted into a terminal, a carriage return or Ctrl+C would act there.
    QTest::newRow("control characters") << Update(u"ls\r"_s, u"\u0003rm\tx"_s) << u"old"_s << true
                                        << QStringList {u"text:lsrm\tx"_s};
}

void TestDictationController::copyCurrentTranscript()
{
    QFETCH(Update, update);
    QFETCH(QString, onClipboard);
    QFETCH(bool, copied);
    QFETCH(QStringList, writes);
    ControllerFixture f;
    // Nothing is typed into a target here, so the test looks at the copying alone.
    f.settings.setAutoInsert(false);
    f.startListening();
    // An empty update stands for a dictation in which nothing has been said, so no report is sent
    // at all.
    if (!update.first.isEmpty())
        f.pipeline.client().report(update.first, update.second);
    f.run();
    // Placed as if by another program. It does not appear in writes(), so that list shows only
    // what the controller wrote.
    f.clipboard.copyFromOutside(FakeClipboard::plainText(onClipboard));

    QCOMPARE(f.controller.copyCurrentTranscript(), copied);
    QCOMPARE(f.clipboard.writes(), writes);
}

TAMSO_TEST_GUILESS_MAIN(TestDictationController)
#include "TestDictationController.moc"
