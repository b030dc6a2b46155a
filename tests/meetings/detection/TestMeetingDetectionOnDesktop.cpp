// The detector on a desktop of the test's own with openbox in its stock
// configuration and the test sound server: a real "zoom" process with its
// call window, parec recording from the default microphone, the real prompt
// card clicked through XTest. Only the recorder is a stand-in.
#include "FakeMeetingRecorder.h"
#include "PrivateDesktopTest.h"
#include "PulseTesting.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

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
    void cleanupTestCase();
    void aZoomCallIsOfferedAndRecordedUntilTheAppQuits();

private:
    PrivateDesktop& m_desktop;
    QTemporaryDir m_programs;
    std::unique_ptr<X11Display> m_display;
    QProcess m_parec;
};

void TestMeetingDetectionOnDesktop::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY(m_programs.isValid());
    QVERIFY(m_desktop.startWindowManager());
    m_display = X11Display::open();
    QVERIFY(m_display);
}

void TestMeetingDetectionOnDesktop::cleanupTestCase()
{
    if (m_parec.state() != QProcess::NotRunning) {
        m_parec.kill();
        m_parec.waitForFinished();
    }
    PulseTesting::drainInputPipe();
}

void TestMeetingDetectionOnDesktop::aZoomCallIsOfferedAndRecordedUntilTheAppQuits()
{
    // What the app builds, with a stand-in recorder and an empty calendar.
    SystemClock clock;
    QtScheduler scheduler;
    QtScreenLayout screens;
    QRandomGenerator random {7};
    X11WindowSystem windowSystem(m_display.get());
    X11CompositingManager compositor(m_display.get());
    X11AccessibilityTrust trust(m_display.get());
    X11ApplicationWindows applications(m_display.get());
    MeetingWindowScanner scanner(applications, trust);
    SpeechIoThread speechIo;
    PulseMicrophoneActivity microphone(std::make_shared<PulseConnection>(speechIo.thread()),
                                       QCoreApplication::applicationPid());
    FakeCalendarEvents calendarEvents;
    CalendarWatch calendar(calendarEvents);
    InMemoryUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain(secrets);
    FakeLoginItems loginItems;
    SettingsStore settings(defaults, keychain, loginItems, QString(), {});
    IcuDateFormatter times("en_US", QString(), IcuDateFormatter::Style::None, IcuDateFormatter::Style::Short);
    FakeMeetingRecorder recorder;
    MeetingPromptWindow* promptWindow = nullptr;
    MeetingPromptController prompts({
        .makeWindow =
            [&](MeetingPromptModel& model, MeetingPromptController& answers) {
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
    });
    MeetingDetector detector({
        .settings = settings,
        .recorder = recorder,
        .prompts = prompts,
        .scanner = scanner,
        .microphone = microphone,
        .calendar = calendar,
        .dictationActive = [] { return false; },
        .clock = clock,
        .scheduler = scheduler,
        .startTimes = times,
    });

    // Zoom's client, known by its executable and window class.
    const QString program = m_programs.filePath(u"zoom"_s);
    QVERIFY(QFile::copy(TargetApp::programPath(), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    TargetApp zoom;
    zoom.setProgram(program);
    zoom.setArguments({u"--class"_s, u"zoom"_s, u"--title"_s, u"Zoom Meeting"_s});
    QVERIFY(zoom.start(m_desktop.environment()));
    m_parec.setStandardOutputFile(QProcess::nullDevice());
    m_parec.start(u"parec"_s, {u"--format=s16le"_s, u"--rate=16000"_s, u"--channels=1"_s});
    QVERIFY(m_parec.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(microphone.defaultInputInUse() && !scanner.sightings().isEmpty(), 10000);

    QElapsedTimer sinceStart;
    sinceStart.start();
    detector.start();
    QTRY_VERIFY_WITH_TIMEOUT(prompts.spec(), 20000);
    // Seen on the first tick, confirmed on the third.
    QVERIFY2(sinceStart.elapsed() >= 11500, qPrintable(QString::number(sinceStart.elapsed())));
    QCOMPARE(prompts.spec()->title, u"A call started in Zoom"_s);
    QVERIFY(promptWindow);
    QVERIFY(QTest::qWaitForWindowExposed(promptWindow));
    // The card is whole after 0.42 s.
    QTest::qWait(600);
    TamsoButton& record = promptWindow->view().primaryButton();
    XTestInput::clickAt(*m_display, record.mapToGlobal(record.bodyRect().center().toPoint()));
    QTRY_COMPARE(recorder.calls, QStringList {u"start Zoom meeting detected:Zoom -"_s});

    recorder.setStartedAt(clock.now());
    recorder.setLastSpeechAt(clock.now());
    recorder.enter(MeetingRecorder::Phase::Recording);
    QTRY_VERIFY(!promptWindow->isVisible());
    zoom.stop();
    QTRY_VERIFY_WITH_TIMEOUT(prompts.spec(), 10000);
    QCOMPARE(prompts.spec()->title, u"Is the meeting over?"_s);
    QCOMPARE(prompts.spec()->detail, u"The meeting app has closed. Stop now and the notes are ready in a moment."_s);

    TamsoButton& stop = promptWindow->view().primaryButton();
    QVERIFY(QTest::qWaitForWindowExposed(promptWindow));
    QTest::qWait(600);
    XTestInput::clickAt(*m_display, stop.mapToGlobal(stop.bodyRect().center().toPoint()));
    QTRY_COMPARE(recorder.calls.size(), 2);
    QCOMPARE(recorder.calls.last(), u"stop"_s);
    // The stop ends once its signal has come round.
    recorder.finishStop();
    QTest::qWait(10);
}

int main(int argc, char** argv)
{
    return execOnPrivateDesktop<TestMeetingDetectionOnDesktop>(argc, argv);
}

#include "TestMeetingDetectionOnDesktop.moc"
