// What one detector tick costs the GUI thread on a busy desktop: the call
// windows of other applications (40 client windows of as many processes, with
// openbox on a desktop of the bench's own) and whether the default microphone
// is in use (the test sound server, parec recording), among about 300
// processes of this user. Reports the median and the 95th percentile of
// sightings() plus the microphone check, with and without accessibility
// trust. Run inside scripts/test-env:
//   scripts/test-env build/bench/tamso_detection_scan_bench [rounds, default 300]
#include "PrivateDesktop.h"
#include "audio/SpeechIoThread.h"
#include "meetings/detection/MeetingWindowScanner.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseMicrophoneActivity.h"
#include "platform/linux/x11/ProcessTable.h"
#include "platform/linux/x11/X11ApplicationWindows.h"
#include "platform/linux/x11/X11Display.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int windowCount = 40;
constexpr int processCount = 300;

// The child's part: one top-level window with this class and title, held until killed.
[[noreturn]] void holdWindow(const char* windowClass, const char* title)
{
    Display* x = XOpenDisplay(nullptr);
    if (!x)
        _exit(1);
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 320, 200, 0, 0, 0);
    XClassHint hint {const_cast<char*>(windowClass), const_cast<char*>(windowClass)};
    XSetClassHint(x, window, &hint);
    XStoreName(x, window, title);
    XChangeProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), XInternAtom(x, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title), int(std::strlen(title)));
    const auto pid = static_cast<unsigned long>(getpid());
    XChangeProperty(x, window, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(x, window);
    XFlush(x);
    for (;;)
        pause();
}

// A copy of `program` named `name` in `folder`: processes are known by their executable.
QString copyNamed(const QTemporaryDir& folder, const QString& program, const QString& name)
{
    const QString path = folder.filePath(name);
    if (!QFile::exists(path)) {
        QFile::copy(program, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

pid_t spawn(const QString& program, const QList<QByteArray>& arguments, const QByteArray& display)
{
    const QByteArray path = QFile::encodeName(program);
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.constData(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.constData()));
        for (const QByteArray& argument : arguments)
            argv.push_back(const_cast<char*>(argument.constData()));
        argv.push_back(nullptr);
        execv(path.constData(), argv.data());
        _exit(127);
    }
    return child;
}

int userProcessCount()
{
    int count = 0;
    const uid_t user = getuid();
    for (const QFileInfo& entry : QDir(u"/proc"_s).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.fileName().toInt(&number);
        count += number && entry.ownerId() == user;
    }
    return count;
}

struct Figures
{
    double median = 0;
    double p95 = 0;
    int sightings = 0;
    bool microphone = false;
};

// The median and 95th percentile of `look`, in milliseconds.
template<typename Look>
std::pair<double, double> timed(int rounds, Look look)
{
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        look();
        times.append(double(timer.nsecsElapsed()) / 1e6);
        // The detector ticks every 4 s; here the next look comes sooner, so
        // that no cache of a few milliseconds flatters the figure.
        QThread::msleep(20);
    }
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2),
            times.at(std::min<qsizetype>(times.size() - 1, qsizetype(times.size() * 0.95)))};
}

Figures measure(const MeetingWindowScanner& scanner, MicrophoneActivity& microphone, int rounds)
{
    Figures figures;
    std::tie(figures.median, figures.p95) = timed(rounds, [&] {
        figures.sightings = int(scanner.sightings().size());
        figures.microphone = microphone.defaultInputInUse();
    });
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--hold-window") == 0)
        holdWindow(argv[2], argv[3]);

    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(20, QString::fromLocal8Bit(argv[1]).toInt()) : 300;

    PrivateDesktop desktop;
    if (!desktop.start() || !desktop.startWindowManager()) {
        std::fprintf(stderr, "the bench's desktop did not start\n");
        return 1;
    }
    const QByteArray display = desktop.displayName();
    qputenv("DISPLAY", display);

    QTemporaryDir programs;
    const QString self = QCoreApplication::applicationFilePath();
    // The call and the browsers come first among ordinary applications' windows.
    struct Shown
    {
        QString program;
        QByteArray windowClass;
        QByteArray title;
    };
    QList<Shown> shown {
        {u"zoom"_s, "zoom", "Zoom Meeting"},
        {u"firefox-esr"_s, "firefox-esr", "Meet - abc-defg-hij \xE2\x80\x94 Mozilla Firefox"},
        {u"chrome"_s, "Google-chrome", "Inbox (3) - Google Chrome"},
        {u"slack"_s, "Slack", "general - Acme - Slack"},
    };
    for (int index = int(shown.size()); index < windowCount; ++index) {
        shown.append({u"gedit"_s, "Gedit", "Notes " + QByteArray::number(index) + " - gedit"});
    }
    QList<pid_t> children;
    for (const Shown& window : shown) {
        children.append(spawn(copyNamed(programs, self, window.program),
                              {"--hold-window", window.windowClass, window.title}, display));
    }
    // Processes without a window: helpers, daemons, shells.
    const QString sleeper = copyNamed(programs, u"/bin/sleep"_s, u"helper"_s);
    while (userProcessCount() < processCount)
        children.append(spawn(sleeper, {"600"}, display));
    QProcess parec;
    parec.setStandardOutputFile(QProcess::nullDevice());
    parec.start(u"parec"_s, {u"--format=s16le"_s, u"--rate=16000"_s, u"--channels=1"_s});
    parec.waitForStarted(5000);

    int status = 0;
    {
        std::unique_ptr<X11Display> x = X11Display::open();
        if (!x) {
            std::fprintf(stderr, "no X display\n");
            return 1;
        }
        X11ApplicationWindows windows(x.get());
        SpeechIoThread speechIo;
        PulseMicrophoneActivity microphone(std::make_shared<PulseConnection>(speechIo.thread()),
                                           QCoreApplication::applicationPid());
        // Let every window be mapped and listed, and parec's stream appear.
        QElapsedTimer settling;
        settling.start();
        FakeAccessibilityTrust trusted(true);
        MeetingWindowScanner scanner(windows, trusted);
        while (settling.elapsed() < 15000 && (scanner.sightings().size() < 2 || !microphone.defaultInputInUse()))
            QThread::msleep(100);
        QThread::msleep(1000);

        std::printf("%d client windows, %d processes of this user, microphone in use: %s\n", int(shown.size()),
                    userProcessCount(), microphone.defaultInputInUse() ? "yes" : "no");
        for (const bool trust : {true, false}) {
            FakeAccessibilityTrust accessibility(trust);
            MeetingWindowScanner measured(windows, accessibility);
            const Figures figures = measure(measured, microphone, rounds);
            std::printf("%-28s median %.3f ms, p95 %.3f ms (%d sightings) over %d rounds; target: median < 5 ms: %s\n",
                        trust ? "with accessibility trust" : "without accessibility trust", figures.median, figures.p95,
                        figures.sightings, rounds, figures.median < 5.0 ? "met" : "NOT MET");
            if (figures.median >= 5.0 || figures.sightings < 2 || !figures.microphone)
                status = 2;
        }
        // Where the time goes: every process read whole, as on the first look.
        ProcessTable processes;
        const auto [tableMedian, tableP95] = timed(rounds, [&] { processes.read(); });
        std::printf("%-28s median %.3f ms, p95 %.3f ms\n", "a whole process table", tableMedian, tableP95);
        const auto [micMedian, micP95] = timed(rounds, [&] { microphone.defaultInputInUse(); });
        std::printf("%-28s median %.3f ms, p95 %.3f ms\n", "the microphone alone", micMedian, micP95);
    }

    parec.kill();
    parec.waitForFinished();
    for (const pid_t child : children)
        kill(child, SIGKILL);
    for (const pid_t child : children)
        waitpid(child, nullptr, 0);
    return status;
}
