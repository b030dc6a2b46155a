#include "FakeMeetingRecorder.h"
#include "PromptFakes.h"
#include "TestMain.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "meetings/IcuDateFormatter.h"
#include "meetings/detection/CalendarWatch.h"
#include "meetings/detection/MeetingDetector.h"
#include "meetings/detection/MeetingWindowScanner.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/fake/FakeApplicationWindows.h"
#include "platform/fake/FakeCalendarEvents.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeMicrophoneActivity.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/InMemoryUserDefaults.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString zoom = u"us.zoom.xos"_s;
constexpr qint32 zoomProcess = 10;

// The detector with everything it looks at scripted, on virtual time from
// 09:00 UTC, in en_US: detection on, the calendar off, Zoom running without a
// window, the microphone idle.
struct Detector
{
    VirtualClock clock;
    InMemoryUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain {secrets};
    FakeLoginItems loginItems;
    SettingsStore settings {defaults, keychain, loginItems, QString(), {}};
    FakeMeetingRecorder recorder;
    PromptFakes promptFakes {clock};
    std::unique_ptr<MeetingPromptController> prompts = promptFakes.make();
    FakeApplicationWindows windows;
    FakeAccessibilityTrust trust;
    MeetingWindowScanner scanner {windows, trust};
    FakeMicrophoneActivity microphone;
    FakeCalendarEvents calendarEvents;
    CalendarWatch calendar {calendarEvents};
    bool dictating = false;
    IcuDateFormatter times {"en_US", u"UTC"_s, IcuDateFormatter::Style::None, IcuDateFormatter::Style::Short};
    MeetingDetector detector {{
        .settings = settings,
        .recorder = recorder,
        .prompts = *prompts,
        .scanner = scanner,
        .microphone = microphone,
        .calendar = calendar,
        .dictationActive = [this] { return dictating; },
        .clock = clock,
        .scheduler = clock,
        .startTimes = times,
    }};
    int ticks = 0;

    Detector()
    {
        settings.setMeetingsAutoDetect(true);
        settings.setMeetingsMacCalendar(false);
        windows.applications = {{zoom, zoomProcess}};
        detector.start();
    }
    // Questions still out get their answers, as from a server that answers in
    // the end, so that the ticks that asked them end.
    ~Detector()
    {
        microphone.answerAll();
        trust.answerAll();
    }

    void showZoomWindow(const QString& title = u"Zoom Meeting"_s) { windows.windows = {{zoomProcess, title}}; }

    // One tick of the scripted day. Z: Zoom's call window with the microphone
    // busy; z: the same window retitled; -: no window, the microphone busy;
    // m: the window, the microphone idle; d: the window while dictating.
    void tick(QChar state)
    {
        windows.windows.clear();
        if (state != u'-')
            showZoomWindow(state == u'z' ? u"Zoom Meeting - Ana Lee"_s : u"Zoom Meeting"_s);
        microphone.inUse = state != u'm';
        dictating = state == u'd';
        advanceTick();
    }
    void advanceTick()
    {
        clock.advance(MeetingDetector::tickInterval);
        ++ticks;
    }
    // Ticks through `states`; the tick on which the first prompt showed, 0 for none.
    int firstPromptTick(QStringView states)
    {
        for (QChar state : states) {
            tick(state);
            if (prompts->spec())
                return ticks;
        }
        return 0;
    }

    QString promptTitle() const { return prompts->spec() ? prompts->spec()->title : QString(); }

    // The recorder as a start leaves it, started now.
    void recordingStarted()
    {
        recorder.setStartedAt(clock.now());
        recorder.enter(MeetingRecorder::Phase::Recording);
    }
    // Offers Zoom's call and answers "Record meeting".
    bool recordZoomCall()
    {
        if (firstPromptTick(u"ZZZ") == 0)
            return false;
        prompts->answer(true);
        recordingStarted();
        return true;
    }
    // Waits for the closing card to go, as the user sees it.
    void settle() { clock.advance(1s); }
};

CalendarEvent videoMeeting(const QString& uid, const QDateTime& start, const QString& title = u"Design review"_s)
{
    CalendarEvent event;
    event.eventID = uid;
    event.title = title;
    event.start = start;
    event.end = start.addSecs(1800);
    event.location = u"https://meet.google.com/abc-defg-hij"_s;
    return event;
}

// A prompt of another part of the app.
MeetingPromptSpec otherPrompt(const QString& title)
{
    MeetingPromptSpec spec;
    spec.title = title;
    spec.primary = u"OK"_s;
    spec.timeout = 8.0;
    return spec;
}

} // namespace

// The policy that offers recordings and asks whether they are over, on
// virtual time with 4-s ticks.
class TestMeetingDetector : public QObject
{
    Q_OBJECT

private slots:
    void aCallIsOfferedOnceSeenFiveSeconds_data();
    void aCallIsOfferedOnceSeenFiveSeconds();
    void theCallOffer();
    void recordStartsTheRecorder();
    void aDeclineHoldsUntilTheMicrophoneIdled_data();
    void aDeclineHoldsUntilTheMicrophoneIdled();
    void nothingIsOfferedWhileDetectionIsOff();
    void theFirstTickComesFourSecondsAfterStart();
    void oneTicksQuestionsAreOutAtATime_data();
    void oneTicksQuestionsAreOutAtATime();
    void lateAnswersStillDecide_data();
    void lateAnswersStillDecide();
    void aDroppedQuestionDecidesNothing_data();
    void aDroppedQuestionDecidesNothing();

    void calendarMeetingsAreDueFromAMinuteBefore_data();
    void calendarMeetingsAreDueFromAMinuteBefore();
    void theCalendarOffer();
    void aCalendarMeetingIsOfferedOncePerRun();
    void aCalendarMeetingGoesBeforeACall();

    void afterARecordingTheCallIsOfferedAgainWhileRemembered_data();
    void afterARecordingTheCallIsOfferedAgainWhileRemembered();
    void aFailedStartOffersTheCallAgain();

    void aRecordedCallIsAskedAbout_data();
    void aRecordedCallIsAskedAbout();
    void theQuestionsAnswers_data();
    void theQuestionsAnswers();
    void silenceIsAskedAboutEveryThreeMinutes();
    void voiceWithoutTranscriptionIsNoSilence_data();
    void voiceWithoutTranscriptionIsNoSilence();
    void aRecordingStartedElsewhereIsWatchedForSilenceOnly();
    void theAppIsAskedAboutOnce();
    void aCallWatchesOnlyTheRecordingItStarted_data();
    void aCallWatchesOnlyTheRecordingItStarted();

    void aStaleQuestionStopsNoOtherRecording_data();
    void aStaleQuestionStopsNoOtherRecording();
    void aReplacedPromptHoldsNothingBack_data();
    void aReplacedPromptHoldsNothingBack();
};

void TestMeetingDetector::aCallIsOfferedOnceSeenFiveSeconds_data()
{
    QTest::addColumn<QString>("states");
    QTest::addColumn<int>("offeredOnTick");

    QTest::newRow("seen on three ticks") << u"ZZZ"_s << 3;
    QTest::newRow("retitled while confirming") << u"ZZzzz"_s << 5;
    QTest::newRow("missed on the current tick") << u"Z--"_s << 3;
    QTest::newRow("missed since the first tick") << u"Z-----"_s << 3;
    QTest::newRow("microphone idle in between") << u"ZmZZZ"_s << 5;
    QTest::newRow("microphone never busy") << u"mmmmmm"_s << 0;
    QTest::newRow("dictating in between") << u"ZdZZZ"_s << 5;
    QTest::newRow("dictating throughout") << u"dddddd"_s << 0;
    QTest::newRow("no window ever") << u"------"_s << 0;
}

void TestMeetingDetector::aCallIsOfferedOnceSeenFiveSeconds()
{
    QFETCH(QString, states);
    QFETCH(int, offeredOnTick);
    Detector d;
    QCOMPARE(d.firstPromptTick(states), offeredOnTick);
    if (offeredOnTick)
        QCOMPARE(d.promptTitle(), u"A call started in Zoom"_s);
}

void TestMeetingDetector::theCallOffer()
{
    Detector d;
    QCOMPARE(d.firstPromptTick(u"ZZZ"), 3);
    const MeetingPromptSpec& spec = *d.prompts->spec();
    QCOMPARE(spec.title, u"A call started in Zoom"_s);
    QCOMPARE(spec.detail, u"Record this meeting? Tamso listens on this computer and separates the speakers - it does "
                          u"not join the call."_s);
    QCOMPARE(spec.primary, u"Record meeting"_s);
    QCOMPARE(spec.secondary, u"Not now"_s);
    QCOMPARE(spec.timeout, 45.0);
}

void TestMeetingDetector::recordStartsTheRecorder()
{
    Detector d;
    QVERIFY(d.recordZoomCall());
    QCOMPARE(d.recorder.calls, QStringList {u"start Zoom meeting detected:Zoom -"_s});
    QVERIFY(!d.prompts->spec());
}

void TestMeetingDetector::aDeclineHoldsUntilTheMicrophoneIdled_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("idleTicks");
    QTest::addColumn<bool>("offeredAgain");

    // Idle from the first idle tick on: 8 ticks make 28 s, 9 make 32.
    QTest::newRow("not now, idle 28 s") << true << 8 << false;
    QTest::newRow("not now, idle 32 s") << true << 9 << true;
    QTest::newRow("no answer, idle 28 s") << false << 8 << false;
    QTest::newRow("no answer, idle 32 s") << false << 9 << true;
}

void TestMeetingDetector::aDeclineHoldsUntilTheMicrophoneIdled()
{
    QFETCH(bool, answered);
    QFETCH(int, idleTicks);
    QFETCH(bool, offeredAgain);
    Detector d;
    QCOMPARE(d.firstPromptTick(u"ZZZ"), 3);
    if (answered) {
        d.prompts->answer(false);
    } else {
        d.clock.advance(45s);
        QVERIFY(!d.prompts->spec());
    }
    QCOMPARE(d.firstPromptTick(u"ZZZZZZZZZZ"), 0);
    QCOMPARE(d.firstPromptTick(QString(idleTicks, u'm') + u"ZZZZ"_s) != 0, offeredAgain);
}

void TestMeetingDetector::nothingIsOfferedWhileDetectionIsOff()
{
    Detector d;
    d.settings.setMeetingsAutoDetect(false);
    d.settings.setMeetingsMacCalendar(true);
    d.calendarEvents.stored = {videoMeeting(u"standup"_s, d.clock.now().addSecs(30))};
    QCOMPARE(d.firstPromptTick(u"ZZZZZ"), 0);
}

void TestMeetingDetector::theFirstTickComesFourSecondsAfterStart()
{
    Detector d;
    d.settings.setMeetingsMacCalendar(true);
    d.calendarEvents.stored = {videoMeeting(u"standup"_s, d.clock.now().addSecs(30))};
    d.clock.advance(3900ms);
    QVERIFY(!d.prompts->spec());
    d.clock.advance(100ms);
    QVERIFY(d.prompts->spec());
    // A second start adds no second timer.
    d.detector.start();
    QVERIFY(d.detector.isStarted());
}

void TestMeetingDetector::oneTicksQuestionsAreOutAtATime_data()
{
    QTest::addColumn<int>("answerAfterMs");
    QTest::addColumn<int>("questions");

    // Seen on the first tick, offered on the third.
    QTest::newRow("the sound server answers in a second") << 1000 << 3;
    // The tick that comes meanwhile is skipped; the late answers still decide
    // for the tick that asked: the call is seen on the first tick and offered
    // on the third.
    QTest::newRow("it answers after the next tick was due") << 5000 << 2;
}

void TestMeetingDetector::oneTicksQuestionsAreOutAtATime()
{
    QFETCH(int, answerAfterMs);
    QFETCH(int, questions);
    Detector d;
    const QDateTime started = d.clock.now();
    d.microphone.answers.answersLater = true;
    d.microphone.inUse = true;
    d.showZoomWindow();
    const auto untilNextTick = [&] {
        const qint64 elapsed = started.msecsTo(d.clock.now());
        return std::chrono::milliseconds((elapsed / 4000 + 1) * 4000 - elapsed);
    };
    while (started.secsTo(d.clock.now()) < 48 && !d.prompts->spec()) {
        d.clock.advance(untilNextTick());
        d.clock.advance(std::chrono::milliseconds(answerAfterMs));
        d.microphone.answerAll();
        QTest::qWait(1);
    }
    QCOMPARE(d.promptTitle(), u"A call started in Zoom"_s);
    QCOMPARE(d.microphone.answers.questions, questions);
}

void TestMeetingDetector::lateAnswersStillDecide_data()
{
    QTest::addColumn<bool>("recording");

    QTest::newRow("a call that goes on is offered") << false;
    QTest::newRow("a recorded call's app quits") << true;
}

// A loaded machine: for a minute, the sound server and the accessibility bus
// answer every question 5 s after it was asked, later than the next tick.
void TestMeetingDetector::lateAnswersStillDecide()
{
    QFETCH(bool, recording);
    Detector d;
    if (recording)
        QVERIFY(d.recordZoomCall());
    d.settle();
    d.microphone.inUse = true;
    d.showZoomWindow();
    d.microphone.answers.answersLater = true;
    d.trust.answers.answersLater = true;
    constexpr auto lateness = 5s;
    constexpr auto step = 100ms;
    std::optional<QDateTime> askedAt;
    int asked = 0;
    const auto run = [&](std::chrono::milliseconds duration) {
        for (auto ran = 0ms; ran < duration && !d.prompts->spec(); ran += step) {
            d.recorder.setLastSpeechAt(d.clock.now());
            d.clock.advance(step);
            if (const int questions = d.microphone.answers.questions + d.trust.answers.questions; questions != asked) {
                asked = questions;
                askedAt = d.clock.now();
            }
            if (askedAt && askedAt->msecsTo(d.clock.now()) >= std::chrono::milliseconds(lateness).count()) {
                askedAt.reset();
                d.microphone.answerAll();
                d.trust.answerAll();
                QTest::qWait(1);
            }
        }
    };
    if (!recording) {
        run(60s);
        QCOMPARE(d.promptTitle(), u"A call started in Zoom"_s);
        return;
    }

    // Half a minute of watching with the call on: nothing to ask.
    run(30s);
    QVERIFY2(!d.prompts->spec(), qPrintable(d.promptTitle()));
    QVERIFY(asked > 0);
    d.windows.windows.clear();
    d.windows.applications.clear();
    const QDateTime quit = d.clock.now();
    run(30s);
    QCOMPARE(d.promptTitle(), u"Is the meeting over?"_s);
    QVERIFY(d.prompts->spec()->detail.startsWith(u"The meeting app has closed."));
    const auto askedAfter = std::chrono::milliseconds(quit.msecsTo(d.clock.now()));
    QVERIFY2(askedAfter <= 2 * MeetingDetector::tickInterval, qPrintable(QString::number(askedAfter.count())));
}

void TestMeetingDetector::aDroppedQuestionDecidesNothing_data()
{
    QTest::addColumn<bool>("dropMicrophone");
    QTest::addColumn<bool>("dropTrust");

    QTest::newRow("the sound server's") << true << false;
    QTest::newRow("the accessibility bus's") << false << true;
    QTest::newRow("both") << true << true;
}

// A question whose connection goes away before it is answered (its promise
// dropped) ends the tick without a decision, and the next tick decides.
void TestMeetingDetector::aDroppedQuestionDecidesNothing()
{
    QFETCH(bool, dropMicrophone);
    QFETCH(bool, dropTrust);
    Detector d;
    d.microphone.answers.answersLater = true;
    d.trust.answers.answersLater = true;
    d.tick(u'Z');
    QCOMPARE(d.microphone.answers.questions, 1);
    QCOMPARE(d.trust.answers.questions, 1);
    if (dropMicrophone)
        d.microphone.answers.dropAll();
    else
        d.microphone.answerAll();
    if (dropTrust)
        d.trust.answers.dropAll();
    else
        d.trust.answerAll();
    QTest::qWait(1);
    QVERIFY(!d.prompts->spec());

    // The first tick saw nothing: the call is seen on the second and offered
    // on the fourth.
    d.microphone.answers.answersLater = false;
    d.trust.answers.answersLater = false;
    QCOMPARE(d.firstPromptTick(u"ZZZ"), 4);
    QCOMPARE(d.promptTitle(), u"A call started in Zoom"_s);
}

void TestMeetingDetector::calendarMeetingsAreDueFromAMinuteBefore_data()
{
    QTest::addColumn<int>("startsIn");
    QTest::addColumn<int>("lasts");
    QTest::addColumn<bool>("offered");

    // Seen from the first tick, 4 s after the start of the day.
    QTest::newRow("in 90 s") << 94 << 1800 << false;
    QTest::newRow("in 60 s") << 64 << 1800 << true;
    QTest::newRow("now") << 4 << 1800 << true;
    QTest::newRow("10 min ago") << -596 << 1800 << true;
    QTest::newRow("11 min ago") << -656 << 1800 << false;
    QTest::newRow("ended") << -296 << 300 << false;
}

void TestMeetingDetector::calendarMeetingsAreDueFromAMinuteBefore()
{
    QFETCH(int, startsIn);
    QFETCH(int, lasts);
    QFETCH(bool, offered);
    Detector d;
    d.settings.setMeetingsMacCalendar(true);
    CalendarEvent event = videoMeeting(u"standup"_s, d.clock.now().addSecs(startsIn));
    event.end = event.start->addSecs(lasts);
    d.calendarEvents.stored = {event};
    // The microphone idle: a meeting that is due needs no call.
    QCOMPARE(d.firstPromptTick(u"m") != 0, offered);
}

void TestMeetingDetector::theCalendarOffer()
{
    Detector d;
    d.settings.setMeetingsMacCalendar(true);
    // Due at 9:06:34, seen on the tick at 9:06:36.
    d.calendarEvents.stored = {videoMeeting(u"standup"_s, d.clock.now().addSecs(7 * 60 + 34), u"  Stand-up  "_s)};
    QCOMPARE(d.firstPromptTick(QString(120, u'm')), 99);
    const MeetingPromptSpec& spec = *d.prompts->spec();
    QCOMPARE(spec.title, u"Stand-up"_s);
    QCOMPARE(spec.detail, u"In your calendar for 9:07\u202FAM with a Google Meet link. Record it here? Tamso listens "
                          u"on this computer - it does not join the call."_s);
    QCOMPARE(spec.primary, u"Record meeting"_s);
    QCOMPARE(spec.secondary, u"Skip"_s);
    QCOMPARE(spec.timeout, 180.0);

    d.prompts->answer(true);
    QCOMPARE(d.recorder.calls, QStringList {u"start Stand-up calendar:mac -"_s});
}

void TestMeetingDetector::aCalendarMeetingIsOfferedOncePerRun()
{
    Detector d;
    d.settings.setMeetingsMacCalendar(true);
    const QDateTime start = d.clock.now().addSecs(30);
    // A daily meeting: today's and tomorrow's occurrences share the event's identifier.
    d.calendarEvents.stored = {videoMeeting(u"standup"_s, start)};
    QCOMPARE(d.firstPromptTick(u"m"), 1);
    d.prompts->answer(false);
    QCOMPARE(d.firstPromptTick(QString(30, u'm')), 0);

    d.calendarEvents.stored = {videoMeeting(u"standup"_s, start.addDays(1))};
    // From 9:02:04 to 8:58:04 on the next day.
    d.clock.advance(24h - 4min);
    QVERIFY(!d.prompts->spec());
    QVERIFY(d.firstPromptTick(QString(30, u'm')) != 0);
    QCOMPARE(d.promptTitle(), u"Design review"_s);
}

void TestMeetingDetector::aCalendarMeetingGoesBeforeACall()
{
    Detector d;
    QCOMPARE(d.firstPromptTick(u"ZZ"), 0);
    d.settings.setMeetingsMacCalendar(true);
    d.calendarEvents.stored = {videoMeeting(u"standup"_s, d.clock.now().addSecs(30))};
    QCOMPARE(d.firstPromptTick(u"Z"), 3);
    QCOMPARE(d.promptTitle(), u"Design review"_s);
    d.prompts->answer(false);
    QCOMPARE(d.firstPromptTick(u"Z"), 4);
    QCOMPARE(d.promptTitle(), u"A call started in Zoom"_s);
}

void TestMeetingDetector::afterARecordingTheCallIsOfferedAgainWhileRemembered_data()
{
    QTest::addColumn<int>("recordedTicks");
    QTest::addColumn<bool>("offeredAgain");

    // Last seen on the third tick; the offer comes back on the first free
    // tick while that is at most 60 s ago.
    QTest::newRow("recorded 40 s") << 10 << true;
    QTest::newRow("recorded 60 s") << 15 << true;
    QTest::newRow("recorded 64 s") << 16 << false;
}

void TestMeetingDetector::afterARecordingTheCallIsOfferedAgainWhileRemembered()
{
    QFETCH(int, recordedTicks);
    QFETCH(bool, offeredAgain);
    Detector d;
    QVERIFY(d.recordZoomCall());
    d.windows.windows.clear();
    // The app stays, its window goes: the recording is only watched.
    for (int tick = 0; tick < recordedTicks - 1; ++tick)
        d.advanceTick();
    QVERIFY(!d.prompts->spec());
    d.recorder.enter(MeetingRecorder::Phase::Idle);
    QCOMPARE(d.firstPromptTick(u"-") != 0, offeredAgain);
}

void TestMeetingDetector::aFailedStartOffersTheCallAgain()
{
    Detector d;
    QCOMPARE(d.firstPromptTick(u"ZZZ"), 3);
    d.prompts->answer(true);
    d.recorder.enter(MeetingRecorder::Phase::failed(u"No microphone"_s));
    d.prompts->show(otherPrompt(u"Meeting recording failed"_s));
    d.recorder.enter(MeetingRecorder::Phase::Idle);
    // The failure is read first; the call comes back once it has closed.
    QCOMPARE(d.firstPromptTick(u"Z"), 4);
    QCOMPARE(d.promptTitle(), u"Meeting recording failed"_s);
    d.prompts->answer(true);
    QCOMPARE(d.firstPromptTick(u"Z"), 5);
    QCOMPARE(d.promptTitle(), u"A call started in Zoom"_s);
}

void TestMeetingDetector::aRecordedCallIsAskedAbout_data()
{
    QTest::addColumn<bool>("appQuits");
    QTest::addColumn<int>("ticksUntilAsked");
    QTest::addColumn<QString>("reason");

    QTest::newRow("the app quits") << true << 1 << u"The meeting app has closed."_s;
    // Missing from the first tick on: 30 ticks make 116 s, 31 make 120.
    QTest::newRow("the window goes") << false << 31 << u"The call window has closed."_s;
}

void TestMeetingDetector::aRecordedCallIsAskedAbout()
{
    QFETCH(bool, appQuits);
    QFETCH(int, ticksUntilAsked);
    QFETCH(QString, reason);
    Detector d;
    QVERIFY(d.recordZoomCall());
    // Someone speaks on every tick: silence is not the reason.
    const auto speak = [&d] {
        d.recorder.setLastSpeechAt(d.clock.now());
    };
    for (int tick = 0; tick < 5; ++tick) {
        speak();
        d.advanceTick();
    }
    d.windows.windows.clear();
    if (appQuits)
        d.windows.applications.clear();
    for (int tick = 1; tick < ticksUntilAsked; ++tick) {
        speak();
        d.advanceTick();
        QVERIFY2(!d.prompts->spec(), qPrintable(QString::number(tick)));
    }
    speak();
    d.advanceTick();
    QVERIFY(d.prompts->spec());
    QCOMPARE(d.promptTitle(), u"Is the meeting over?"_s);
    QCOMPARE(d.prompts->spec()->detail, reason + u" Stop now and the notes are ready in a moment."_s);
    QCOMPARE(d.prompts->spec()->primary, u"Stop and review"_s);
    QCOMPARE(d.prompts->spec()->secondary, u"Keep recording"_s);
    QCOMPARE(d.prompts->spec()->timeout, 120.0);
}

void TestMeetingDetector::theQuestionsAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("stop and review") << u"primary"_s << QStringList {u"stop"_s};
    QTest::newRow("no answer in 120 s") << u"none"_s << QStringList {u"stop"_s};
    QTest::newRow("keep recording") << u"secondary"_s << QStringList {};
}

void TestMeetingDetector::theQuestionsAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, calls);
    Detector d;
    QVERIFY(d.recordZoomCall());
    d.recorder.calls.clear();
    d.windows.applications.clear();
    d.advanceTick();
    QCOMPARE(d.promptTitle(), u"Is the meeting over?"_s);
    if (answer == u"none") {
        d.clock.advance(119s);
        QCOMPARE(d.recorder.calls, QStringList {});
        d.clock.advance(1s);
    } else {
        d.prompts->answer(answer == u"primary");
    }
    QCOMPARE(d.recorder.calls, calls);
    QCOMPARE(d.recorder.silenceAcknowledgedAt().has_value(), answer == u"secondary");
    // The stop ends once its signal has come round.
    d.recorder.finishStop();
    QTest::qWait(10);
}

void TestMeetingDetector::silenceIsAskedAboutEveryThreeMinutes()
{
    Detector d;
    d.recordingStarted();
    // 44 ticks make 176 s of recording, 45 make 180.
    for (int tick = 1; tick < 45; ++tick)
        d.advanceTick();
    QVERIFY(!d.prompts->spec());
    d.advanceTick();
    QCOMPARE(d.prompts->spec()->detail,
             u"Nothing has been said for a few minutes. Stop now and the notes are ready in a moment."_s);
    d.prompts->answer(false);

    // Counted from the answer, not from the last speech.
    d.settle();
    for (int tick = 0; tick < 44; ++tick)
        d.advanceTick();
    QVERIFY(!d.prompts->spec());
    d.advanceTick();
    QCOMPARE(d.promptTitle(), u"Is the meeting over?"_s);
    d.prompts->answer(false);

    // Speech 100 s later puts the question off for three minutes from the last word.
    for (int tick = 0; tick < 25; ++tick)
        d.advanceTick();
    d.recorder.setLastSpeechAt(d.clock.now());
    for (int tick = 0; tick < 44; ++tick)
        d.advanceTick();
    QVERIFY(!d.prompts->spec());
    d.advanceTick();
    d.advanceTick();
    QCOMPARE(d.promptTitle(), u"Is the meeting over?"_s);
}

void TestMeetingDetector::voiceWithoutTranscriptionIsNoSilence_data()
{
    QTest::addColumn<int>("voicedTicks");
    QTest::addColumn<int>("askedOnTick");

    // Transcription is down for the whole five minutes: no words come.
    QTest::newRow("voices throughout") << 75 << 0;
    QTest::newRow("silence throughout") << 0 << 45;
    // The last voice at 96 s: asked three minutes later.
    QTest::newRow("voices for 100 s, then silence") << 25 << 69;
}

void TestMeetingDetector::voiceWithoutTranscriptionIsNoSilence()
{
    QFETCH(int, voicedTicks);
    QFETCH(int, askedOnTick);
    Detector d;
    d.recordingStarted();
    int asked = 0;
    for (int tick = 1; tick <= 75 && asked == 0; ++tick) {
        if (tick <= voicedTicks)
            d.recorder.setUntranscribedVoiceAt(d.clock.now());
        d.advanceTick();
        if (d.prompts->spec())
            asked = tick;
    }
    QCOMPARE(asked, askedOnTick);
    if (asked != 0)
        QCOMPARE(d.prompts->spec()->detail,
                 u"Nothing has been said for a few minutes. Stop now and the notes are ready in a moment."_s);
}

void TestMeetingDetector::aRecordingStartedElsewhereIsWatchedForSilenceOnly()
{
    Detector d;
    d.recordingStarted();
    d.windows.applications.clear();
    for (int tick = 0; tick < 40; ++tick) {
        d.recorder.setLastSpeechAt(d.clock.now());
        d.advanceTick();
    }
    QVERIFY(!d.prompts->spec());
}

void TestMeetingDetector::theAppIsAskedAboutOnce()
{
    Detector d;
    QVERIFY(d.recordZoomCall());
    d.windows.applications.clear();
    const auto speak = [&d] {
        d.recorder.setLastSpeechAt(d.clock.now());
    };
    speak();
    d.advanceTick();
    QVERIFY(d.prompts->spec()->detail.startsWith(u"The meeting app has closed."));
    d.prompts->answer(false);
    for (int tick = 0; tick < 60; ++tick) {
        speak();
        d.advanceTick();
    }
    QVERIFY(!d.prompts->spec());
}

void TestMeetingDetector::aCallWatchesOnlyTheRecordingItStarted_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("appQuits");

    // What happened to the call's own recording before the tray started another.
    QTest::newRow("stopped, then the app quits") << u"stopped"_s << true;
    QTest::newRow("stopped, the app stays without a call window") << u"stopped"_s << false;
    QTest::newRow("its start failed, then the app quits") << u"failed"_s << true;
    QTest::newRow("still offered, then the app quits") << u"offered"_s << true;
    QTest::newRow("still offered, the app stays without a call window") << u"offered"_s << false;
}

void TestMeetingDetector::aCallWatchesOnlyTheRecordingItStarted()
{
    QFETCH(QString, before);
    QFETCH(bool, appQuits);
    Detector d;
    const auto speak = [&d] {
        d.recorder.setLastSpeechAt(d.clock.now());
    };
    if (before == u"offered") {
        QCOMPARE(d.firstPromptTick(u"ZZZ"), 3);
    } else if (before == u"failed") {
        QCOMPARE(d.firstPromptTick(u"ZZZ"), 3);
        d.prompts->answer(true);
        d.recorder.enter(MeetingRecorder::Phase::failed(u"No microphone"_s));
        d.recorder.enter(MeetingRecorder::Phase::Idle);
    } else {
        QVERIFY(d.recordZoomCall());
        for (int tick = 0; tick < 5; ++tick) {
            speak();
            d.advanceTick();
        }
        // The badge's Stop.
        d.recorder.enter(MeetingRecorder::Phase::Stopping);
        d.recorder.enter(MeetingRecorder::Phase::Idle);
        d.recorder.setStartedAt(std::nullopt);
    }
    d.clock.advance(1s);

    // A recording from the tray menu.
    d.recordingStarted();
    // An offer still on screen is taken back: pressing it cannot tie the call to this recording.
    QVERIFY(!d.prompts->spec());
    d.recorder.calls.clear();
    d.windows.windows.clear();
    if (appQuits)
        d.windows.applications.clear();
    for (int tick = 0; tick < 50; ++tick) {
        speak();
        d.advanceTick();
        QVERIFY2(!d.prompts->spec(), qPrintable(d.promptTitle()));
    }
    d.clock.advance(120s);
    QCOMPARE(d.recorder.calls, QStringList {});
    QCOMPARE(d.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
}

void TestMeetingDetector::aStaleQuestionStopsNoOtherRecording_data()
{
    QTest::addColumn<QString>("how");

    // The first recording is stopped from the badge, and another starts before the next tick.
    QTest::newRow("stop and review pressed") << u"primary"_s;
    QTest::newRow("keep recording pressed") << u"secondary"_s;
    QTest::newRow("left to the next tick") << u"tick"_s;
}

void TestMeetingDetector::aStaleQuestionStopsNoOtherRecording()
{
    QFETCH(QString, how);
    Detector d;
    QVERIFY(d.recordZoomCall());
    d.windows.applications.clear();
    d.advanceTick();
    QCOMPARE(d.promptTitle(), u"Is the meeting over?"_s);

    d.recorder.enter(MeetingRecorder::Phase::Idle);
    d.clock.advance(1s);
    d.recordingStarted();
    d.recorder.calls.clear();
    if (how == u"tick") {
        d.advanceTick();
        // Taken back: the time-out never comes.
        QVERIFY(!d.prompts->spec());
        d.clock.advance(120s);
    } else {
        d.prompts->answer(how == u"primary");
        d.advanceTick();
    }
    QCOMPARE(d.recorder.calls, QStringList {});
    QVERIFY(!d.recorder.silenceAcknowledgedAt());
    QCOMPARE(d.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
}

void TestMeetingDetector::aReplacedPromptHoldsNothingBack_data()
{
    QTest::addColumn<QString>("asked");

    QTest::newRow("a call offer") << u"call"_s;
    QTest::newRow("a calendar offer") << u"calendar"_s;
    QTest::newRow("is the meeting over") << u"question"_s;
}

void TestMeetingDetector::aReplacedPromptHoldsNothingBack()
{
    QFETCH(QString, asked);
    Detector d;
    if (asked == u"question") {
        QVERIFY(d.recordZoomCall());
        d.windows.applications.clear();
        d.advanceTick();
    } else if (asked == u"calendar") {
        d.settings.setMeetingsMacCalendar(true);
        d.calendarEvents.stored = {videoMeeting(u"standup"_s, d.clock.now().addSecs(30))};
        QCOMPARE(d.firstPromptTick(u"m"), 1);
    } else {
        QCOMPARE(d.firstPromptTick(u"ZZZ"), 3);
    }
    const QString shown = d.promptTitle();
    // An appointment's offer takes its place.
    d.prompts->show(otherPrompt(u"Meeting with Ana Lee"_s));
    // Another part's prompt stays on screen until it is answered.
    d.advanceTick();
    QCOMPARE(d.promptTitle(), u"Meeting with Ana Lee"_s);
    d.prompts->answer(false);
    d.settle();
    // A replaced offer is no decline and no offer made; a replaced question
    // comes again when nothing has been said for three minutes.
    for (int tick = 0; tick < 60 && !d.prompts->spec(); ++tick)
        d.tick(u'Z');
    QCOMPARE(d.promptTitle(), shown);
}

TAMSO_TEST_MAIN(TestMeetingDetector)

#include "TestMeetingDetector.moc"
