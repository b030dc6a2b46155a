// How long the meeting detector's 4-second tick holds the GUI thread when the
// processes it asks do not answer: the sound server stopped with SIGSTOP, and
// an accessibility bus launcher that takes every call and never replies. For
// each, ten ticks of the real detector on the real clock with the real sound
// server and trust backends, and a 1-ms heartbeat on the GUI thread whose
// longest gap is the longest stall. For comparison: the same questions asked
// once the waiting way, as the tick asked them before, and the heartbeat
// alone, the machine's own noise. Then the calendar: a real
// evolution-data-server on a private bus, holding an invitation that repeats
// every second since a year ago beside a Meet meeting due in 30 s, read by the
// real backend on every tick with the calendar option on; the meeting must be
// offered (the first card a process shows is timed apart). Target: the
// longest stall under 20 ms.
// Run inside scripts/test-env:
//   scripts/test-env build/bench/tamso_detection_stall_bench
#include "FakeMeetingRecorder.h"
#include "LocalCalendar.h"
#include "PrivateSessionBus.h"
#include "PromptFakes.h"
#include "PulseTesting.h"
#include "audio/SpeechIoThread.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "meetings/IcuDateFormatter.h"
#include "meetings/detection/CalendarWatch.h"
#include "meetings/detection/MeetingDetector.h"
#include "meetings/detection/MeetingWindowScanner.h"
#include "platform/fake/FakeCalendarEvents.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/InMemoryUserDefaults.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/eds/EdsCalendarEvents.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseMicrophoneActivity.h"
#include "platform/linux/x11/X11AccessibilityTrust.h"
#include "platform/linux/x11/X11ApplicationWindows.h"
#include "platform/linux/x11/X11Display.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <cstdio>
// GLib's headers use "signals" as a name, which Qt's keyword macro would rewrite.
#undef signals
#include <libecal/libecal.h>
#define signals Q_SIGNALS

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int ticks = 10;
constexpr double targetMs = 20.0;

// Takes every call to its path and never answers, as a hung launcher.
class SilentLauncher final : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

// Counts the questions the detector asks the sound server.
class CountedMicrophone final : public MicrophoneActivity
{
public:
    explicit CountedMicrophone(MicrophoneActivity& real)
        : m_real(real)
    {
    }
    bool defaultInputInUse() override { return m_real.defaultInputInUse(); }
    QFuture<bool> askDefaultInputInUse() override
    {
        ++questions;
        return m_real.askDefaultInputInUse();
    }
    int questions = 0;

private:
    MicrophoneActivity& m_real;
};

// The longest time between two beats of a 1-ms timer on the GUI thread while `run` lasts.
double longestStallMs(std::chrono::milliseconds run)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    heartbeat.start(1);
    while (clock.elapsed() < run.count())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(longest) / 1e6;
}

struct Outcome
{
    double stallMs = 0;
    int questions = 0;
    double waitingMs = 0;
    // How long the first card this process showed held the GUI thread.
    double firstCardMs = 0;
};

// Ten ticks of a detector that asks `microphone`, `trust` and `calendarEvents`,
// then the same questions asked the waiting way.
Outcome measure(MicrophoneActivity& microphone, AccessibilityTrust& trust, X11ApplicationWindows& windows,
                CalendarEvents* readCalendar = nullptr, bool* offered = nullptr)
{
    SystemClock clock;
    QtScheduler scheduler;
    InMemoryUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain {secrets};
    FakeLoginItems loginItems;
    SettingsStore settings {defaults, keychain, loginItems, QString(), {}};
    settings.setMeetingsAutoDetect(true);
    settings.setMeetingsMacCalendar(readCalendar != nullptr);
    FakeMeetingRecorder recorder;
    VirtualClock cardClock;
    PromptFakes promptFakes {cardClock};
    std::unique_ptr<MeetingPromptController> prompts = promptFakes.make();
    MeetingWindowScanner scanner {windows, trust};
    FakeCalendarEvents emptyCalendar;
    CalendarWatch calendar {readCalendar ? *readCalendar : emptyCalendar};
    IcuDateFormatter times {"en_US", u"UTC"_s, IcuDateFormatter::Style::None, IcuDateFormatter::Style::Short};
    CountedMicrophone counted(microphone);
    MeetingDetector detector {{
        .settings = settings,
        .recorder = recorder,
        .prompts = *prompts,
        .scanner = scanner,
        .microphone = counted,
        .calendar = calendar,
        .dictationActive = [] { return false; },
        .clock = clock,
        .scheduler = scheduler,
        .startTimes = times,
    }};
    Outcome outcome;
    // First the waiting way, as the tick asked before.
    QElapsedTimer waiting;
    waiting.start();
    microphone.defaultInputInUse();
    scanner.sightings();
    if (readCalendar) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        readCalendar->events(now.addSecs(-CalendarWatch::spanSeconds), now.addSecs(CalendarWatch::spanSeconds))
            .waitForFinished();
    }
    outcome.waitingMs = double(waiting.nsecsElapsed()) / 1e6;
    if (readCalendar) {
        // A process's first card polishes its widgets once, whatever asked
        // for it: that is timed apart, so the ticks' stall is the calendar's.
        QElapsedTimer first;
        first.start();
        prompts->show({.title = u"Warm-up"_s, .detail = {}, .primary = u"OK"_s});
        QCoreApplication::processEvents();
        outcome.firstCardMs = double(first.nsecsElapsed()) / 1e6;
        if (const std::optional<quint64> shown = prompts->openPrompt())
            prompts->withdraw(*shown);
        cardClock.advance(std::chrono::seconds(1));
    }
    // What piled up meanwhile is handled before the heartbeat starts.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    detector.start();
    // The tenth tick comes after 40 s; its answers within the next 3.5 s.
    outcome.stallMs = longestStallMs(std::chrono::milliseconds(MeetingDetector::tickInterval) * ticks + 3500ms);
    outcome.questions = counted.questions;
    if (offered)
        *offered = prompts->spec().has_value();
    return outcome;
}

void report(const char* scenario, const Outcome& outcome)
{
    std::printf("%-42s longest GUI stall %7.2f ms over %d ticks (%d asked); target < %.0f ms: %s\n", scenario,
                outcome.stallMs, ticks, outcome.questions, targetMs, outcome.stallMs < targetMs ? "met" : "NOT MET");
    std::printf("%-42s the same questions asked the waiting way: %.1f ms\n", "", outcome.waitingMs);
}

QString utc(const QDateTime& time)
{
    return time.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
}

QString vevent(const QString& body)
{
    return u"BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\n%3END:VEVENT\r\n"_s.arg(
        QUuid::createUuid().toString(QUuid::WithoutBraces), utc(QDateTime::currentDateTimeUtc()), body);
}

// The calendar scenario; last, as it moves this process's GLib to a bus of its own.
int measureCalendar(MicrophoneActivity& microphone, X11ApplicationWindows& windows, X11Display* display)
{
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    qputenv("GSETTINGS_BACKEND", "memory");
    PrivateSessionBus bus(PrivateSessionBus::Services::desktop);
    if (!bus.start()) {
        std::fprintf(stderr, "no private session bus\n");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_object_unref(connection);
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, nullptr);
    if (!registry) {
        std::fprintf(stderr, "no calendar service (scripts/setup installs evolution-data-server)\n");
        return 1;
    }
    const auto unref = qScopeGuard([registry] { g_object_unref(registry); });
    LocalCalendar calendar(registry);
    QString problem = calendar.create();
    if (problem.isEmpty())
        problem = calendar.add(
            {vevent(u"SUMMARY:Flood\r\nDTSTART:%1\r\nDURATION:PT1S\r\nRRULE:FREQ=SECONDLY\r\n"_s.arg(
                 utc(QDateTime::currentDateTimeUtc().addDays(-365)))),
             vevent(u"SUMMARY:Due\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\nDTSTART:%1\r\nDTEND:%2\r\n"_s.arg(
                 utc(QDateTime::currentDateTimeUtc().addSecs(30)),
                 utc(QDateTime::currentDateTimeUtc().addSecs(1800))))});
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "the test calendar: %s\n", qPrintable(problem));
        return 1;
    }
    EdsCalendarEvents events;
    QElapsedTimer connecting;
    connecting.start();
    while (events.authorizationStatus() == CalendarAuthorization::NotDetermined && connecting.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    X11AccessibilityTrust trust(display);
    bool offered = false;
    const Outcome outcome = measure(microphone, trust, windows, &events, &offered);
    report("calendar with an every-second invitation", outcome);
    std::printf("%-42s the first card shown, once per process: %.1f ms\n", "", outcome.firstCardMs);
    std::printf("%-42s the meeting due in 30 s was %s\n", "", offered ? "offered" : "NOT OFFERED");
    return outcome.stallMs < targetMs && offered ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const std::unique_ptr<X11Display> display = X11Display::open();
    if (!display || !PulseTesting::missingEnvironment().isEmpty()) {
        std::fprintf(stderr, "run inside scripts/test-env: no X display or sound server\n");
        return 1;
    }
    X11ApplicationWindows windows(display.get());
    SpeechIoThread speechIo;
    PulseMicrophoneActivity microphone(std::make_shared<PulseConnection>(speechIo.thread()),
                                       QCoreApplication::applicationPid());
    int status = 0;

    // The machine's own noise: the heartbeat for as long, with no detector.
    const double quietMs = longestStallMs(std::chrono::milliseconds(MeetingDetector::tickInterval) * ticks + 3500ms);
    std::printf("%-42s longest GUI stall %7.2f ms\n", "no detector (the machine's noise)", quietMs);

    {
        // The sound server stopped; the accessibility bus as the session has it.
        const pid_t server = PulseTesting::serverProcess();
        if (server <= 0 || ::kill(server, SIGSTOP) != 0) {
            std::fprintf(stderr, "the sound server's process is not known\n");
            return 1;
        }
        const auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
        X11AccessibilityTrust trust(display.get());
        const Outcome outcome = measure(microphone, trust, windows);
        report("sound server stopped (SIGSTOP)", outcome);
        status = outcome.stallMs < targetMs ? status : 2;
    }
    {
        // An accessibility bus launcher that never answers; the sound server running.
        PrivateSessionBus bus(PrivateSessionBus::Services::none);
        if (!bus.start()) {
            std::fprintf(stderr, "no private session bus\n");
            return 1;
        }
        SilentLauncher launcher;
        QDBusConnection launcherConnection = bus.connectAnother(u"launcher"_s);
        if (!launcherConnection.registerService(u"org.a11y.Bus"_s)
            || !launcherConnection.registerVirtualObject(u"/org/a11y/bus"_s, &launcher)) {
            std::fprintf(stderr, "the silent launcher could not be registered\n");
            return 1;
        }
        X11AccessibilityTrust trust(display.get(), bus.connection());
        const Outcome outcome = measure(microphone, trust, windows);
        report("accessibility bus that never answers", outcome);
        status = outcome.stallMs < targetMs ? status : 2;
    }
    if (const int calendarStatus = measureCalendar(microphone, windows, display.get()); calendarStatus != 0)
        status = calendarStatus;
    return status;
}
