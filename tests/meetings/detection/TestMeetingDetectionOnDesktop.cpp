// The detector on a desktop of the test's own with openbox in its stock
// configuration and the test sound server: a real "zoom" process with its
// call window, parec recording from the default microphone, the real prompt
// card clicked through XTest. Only the recorder is a stand-in.
#include "FakeMeetingRecorder.h"
#include "PrivateDesktopTest.h"
#include "PulseTesting.h"
#include "StartedTask.h"
#include "TargetApp.h"
#include "audio/SpeechIoThread.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "design/TamsoButton.h"
#include "meetings/IcuDateFormatter.h"
#include "meetings/detection/CalendarWatch.h"
#include "meetings/detection/MeetingDetector.h"
#include "meetings/detection/MeetingWindowScanner.h"
#include "meetings/prompt/MeetingPromptController.h"
#include "meetings/prompt/MeetingPromptWindow.h"
#include "platform/Scheduler.h"
#include "platform/fake/FakeCalendarEvents.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/InMemoryUserDefaults.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/QtScreenLayout.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseMicrophoneActivity.h"
#include "platform/linux/x11/X11AccessibilityTrust.h"
#include "platform/linux/x11/X11ApplicationWindows.h"
#include "platform/linux/x11/X11CompositingManager.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11WindowSystem.h"
// Last: Xlib's macros would rename words of the headers above.
#include "XTestInput.h"

// Xlib's None would hide the formatter's style of that name.
#undef None

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Counts the ticks of the repeating timers it makes, so that a test can wait
// for the detector to have looked again.
class TickCountingScheduler final : public Scheduler
{
public:
    explicit TickCountingScheduler(Scheduler& scheduler)
        : m_scheduler(scheduler)
    {
    }

    int ticks = 0;

    std::unique_ptr<ScheduledTask> singleShot(Duration delay, Callback callback) override
    {
        return m_scheduler.singleShot(delay, std::move(callback));
    }
    std::unique_ptr<ScheduledTask> repeating(Duration interval, Callback callback) override
    {
        return m_scheduler.repeating(interval, [this, callback = std::move(callback)] {
            ++ticks;
            callback();
        });
    }

private:
    Scheduler& m_scheduler;
};

} // namespace

class TestMeetingDetectionOnDesktop : public QObject
{
    Q_OBJECT

public:
    explicit TestMeetingDetectionOnDesktop(PrivateDesktop& desktop)
        : m_desktop(desktop)
    {
    }

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void aZoomCallIsOfferedAndRecordedUntilTheAppQuits();
    void aTrayRecordingOutlivesTheCallRecordedBefore();

private:
    struct Desk;
    // Starts "zoom" with its call window and a recording of the default microphone.
    void startCall(TargetApp& zoom);
    // Waits for the offer of the running call, then presses its Record button.
    void recordTheOffer(Desk& desk);
    void press(Desk& desk, TamsoButton& (MeetingPromptView::*button)());

    PrivateDesktop& m_desktop;
    QTemporaryDir m_programs;
    // The processes this test started, each an entry of the real /proc: the
    // scanner reads this view of it. A "zoom" of the same test run elsewhere
    // on the machine would otherwise keep Zoom running after ours quit.
    QTemporaryDir m_processes;
    std::unique_ptr<X11Display> m_display;
    QProcess m_parec;
};

// What the app builds, with a stand-in recorder and an empty calendar.
struct TestMeetingDetectionOnDesktop::Desk
{
    Desk(X11Display* display, const QString& processes)
        : windowSystem(display)
        , compositor(display)
        , trust(display)
        , applications(display, QFile::encodeName(processes))
    {
    }

    SystemClock clock;
    QtScheduler scheduler;
    TickCountingScheduler detectorScheduler {scheduler};
    QtScreenLayout screens;
    QRandomGenerator random {7};
    X11WindowSystem windowSystem;
    X11CompositingManager compositor;
    X11AccessibilityTrust trust;
    X11ApplicationWindows applications;
    MeetingWindowScanner scanner {applications, trust};
    SpeechIoThread speechIo;
    PulseMicrophoneActivity microphone {std::make_shared<PulseConnection>(speechIo.thread()),
                                        QCoreApplication::applicationPid()};
    FakeCalendarEvents calendarEvents;
    CalendarWatch calendar {calendarEvents};
    InMemoryUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain {secrets};
    FakeLoginItems loginItems;
    SettingsStore settings {defaults, keychain, loginItems, QString(), {}};
    IcuDateFormatter times {"en_US", QString(), IcuDateFormatter::Style::None, IcuDateFormatter::Style::Short};
    FakeMeetingRecorder recorder;
    MeetingPromptWindow* promptWindow = nullptr;
    MeetingPromptController prompts {{
        .makeWindow =
            [this](MeetingPromptModel& model, MeetingPromptController& answers) {
                auto window = std::make_unique<MeetingPromptWindow>(MeetingPromptView::Dependencies {
                    .model = model,
                    .answers = answers,
                    .clock = clock,
                    .scheduler = scheduler,
                    .random = random,
                });
                promptWindow = window.get();
                return window;
            },
        .context = {screens, windowSystem, compositor, clock, scheduler},
    }};
    MeetingDetector detector {{
        .settings = settings,
        .recorder = recorder,
        .prompts = prompts,
        .scanner = scanner,
        .microphone = microphone,
        .calendar = calendar,
        .dictationActive = [] { return false; },
        .clock = clock,
        .scheduler = detectorScheduler,
        .startTimes = times,
    }};

    // The recorder as a recording that has begun would leave it.
    void recording()
    {
        recorder.setStartedAt(clock.now());
        recorder.setLastSpeechAt(clock.now());
        recorder.enter(MeetingRecorder::Phase::Recording);
    }
};

void TestMeetingDetectionOnDesktop::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY(m_programs.isValid());
    QVERIFY(m_processes.isValid());
    QVERIFY(m_desktop.startWindowManager());
    m_display = X11Display::open();
    QVERIFY(m_display);
}

void TestMeetingDetectionOnDesktop::cleanup()
{
    if (m_parec.state() != QProcess::NotRunning) {
        m_parec.kill();
        m_parec.waitForFinished();
    }
    for (const QString& process :
         QDir(m_processes.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        QFile::remove(m_processes.filePath(process));
}

void TestMeetingDetectionOnDesktop::cleanupTestCase()
{
    PulseTesting::drainInputPipe();
}

void TestMeetingDetectionOnDesktop::startCall(TargetApp& zoom)
{
    // Zoom's client, known by its executable and window class.
    const QString program = m_programs.filePath(u"zoom"_s);
    if (!QFile::exists(program)) {
        QVERIFY(QFile::copy(TargetApp::programPath(), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    zoom.setProgram(program);
    zoom.setArguments({u"--class"_s, u"zoom"_s, u"--title"_s, u"Zoom Meeting"_s});
    QVERIFY(zoom.start(m_desktop.environment()));
    const QString processId = QString::number(zoom.processId());
    QVERIFY(QFile::link(u"/proc/"_s + processId, m_processes.filePath(processId)));
    m_parec.setStandardOutputFile(QProcess::nullDevice());
    m_parec.start(u"parec"_s, {u"--format=s16le"_s, u"--rate=16000"_s, u"--channels=1"_s});
    QVERIFY(m_parec.waitForStarted(5000));
}

void TestMeetingDetectionOnDesktop::press(Desk& desk, TamsoButton& (MeetingPromptView::*button)())
{
    QVERIFY(desk.promptWindow);
    QVERIFY(QTest::qWaitForWindowExposed(desk.promptWindow));
    // The card is whole after 0.42 s.
    QTest::qWait(600);
    TamsoButton& pressed = (desk.promptWindow->view().*button)();
    XTestInput::clickAt(*m_display, pressed.mapToGlobal(pressed.bodyRect().center().toPoint()));
}

void TestMeetingDetectionOnDesktop::recordTheOffer(Desk& desk)
{
    QTRY_VERIFY_WITH_TIMEOUT(desk.prompts.spec(), 20000);
    QCOMPARE(desk.prompts.spec()->title, u"A call started in Zoom"_s);
    const qsizetype calls = desk.recorder.calls.size();
    press(desk, &MeetingPromptView::primaryButton);
    QTRY_COMPARE(desk.recorder.calls.size(), calls + 1);
    QCOMPARE(desk.recorder.calls.last(), u"start Zoom meeting detected:Zoom -"_s);
}

void TestMeetingDetectionOnDesktop::aZoomCallIsOfferedAndRecordedUntilTheAppQuits()
{
    Desk desk(m_display.get(), m_processes.path());
    TargetApp zoom;
    startCall(zoom);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(desk.microphone.defaultInputInUse() && !desk.scanner.sightings().isEmpty(), 10000);

    QElapsedTimer sinceStart;
    sinceStart.start();
    desk.detector.start();
    QTRY_VERIFY_WITH_TIMEOUT(desk.prompts.spec(), 20000);
    // Seen on the first tick, confirmed on the third.
    QVERIFY2(sinceStart.elapsed() >= 11500, qPrintable(QString::number(sinceStart.elapsed())));
    recordTheOffer(desk);
    if (QTest::currentTestFailed())
        return;

    desk.recording();
    QTRY_VERIFY(!desk.promptWindow->isVisible());
    zoom.stop();
    QTRY_VERIFY_WITH_TIMEOUT(desk.prompts.spec(), 10000);
    QCOMPARE(desk.prompts.spec()->title, u"Is the meeting over?"_s);
    QCOMPARE(desk.prompts.spec()->detail,
             u"The meeting app has closed. Stop now and the notes are ready in a moment."_s);

    press(desk, &MeetingPromptView::primaryButton);
    QTRY_COMPARE(desk.recorder.calls.size(), 2);
    QCOMPARE(desk.recorder.calls.last(), u"stop"_s);
    // The stop ends once its signal has come round.
    desk.recorder.finishStop();
    QTest::qWait(10);
}

void TestMeetingDetectionOnDesktop::aTrayRecordingOutlivesTheCallRecordedBefore()
{
    Desk desk(m_display.get(), m_processes.path());
    TargetApp zoom;
    startCall(zoom);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(desk.microphone.defaultInputInUse() && !desk.scanner.sightings().isEmpty(), 10000);
    desk.detector.start();

    // The call is recorded, then stopped with the badge.
    recordTheOffer(desk);
    if (QTest::currentTestFailed())
        return;
    desk.recording();
    QTRY_VERIFY(!desk.promptWindow->isVisible());
    auto stopped = startTask(desk.recorder.stop());
    desk.recorder.finishStop();
    QTRY_VERIFY(stopped->finished);
    desk.recorder.setStartedAt(std::nullopt);

    // The call goes on, so it is offered again; the user records from the
    // tray instead, which takes the offer back.
    QTRY_VERIFY_WITH_TIMEOUT(desk.prompts.spec() && desk.promptWindow->isVisible(), 20000);
    QCOMPARE(desk.prompts.spec()->title, u"A call started in Zoom"_s);
    startTask(desk.recorder.start(std::nullopt, u"manual"_s, std::nullopt));
    QCOMPARE(desk.recorder.calls.last(), u"start - manual -"_s);
    desk.recording();
    QTRY_VERIFY(!desk.prompts.spec());

    // The call app quits: the tray recording is not asked about, nor stopped,
    // however many times the detector looks.
    zoom.stop();
    const int ticks = desk.detectorScheduler.ticks;
    QTRY_VERIFY_WITH_TIMEOUT(desk.detectorScheduler.ticks >= ticks + 3, 20000);
    QVERIFY2(!desk.prompts.spec(), qPrintable(desk.prompts.spec() ? desk.prompts.spec()->title : QString()));
    QCOMPARE(desk.recorder.calls.count(u"stop"_s), 1);
    QCOMPARE(desk.recorder.phase().kind(), MeetingRecorder::Phase::Recording);
}

int main(int argc, char** argv)
{
    return execOnPrivateDesktop<TestMeetingDetectionOnDesktop>(argc, argv);
}

#include "TestMeetingDetectionOnDesktop.moc"
