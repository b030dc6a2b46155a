// How long a calendar query takes to answer with many repeating events in the
// calendar: 2,000 daily meetings, of which none, 100 or 1,000 have an
// occurrence in the half hour asked for; read by the real backend and its
// reader process from a real evolution-data-server on a private bus. Target:
// under 1 s with 1,000 near now (the app's bound on an answer). Queried back
// to back, and two seconds apart as the app asks (a minute apart), so that
// the reader started ahead of a query has started.
// Also what the first read of every hostile invitation form costs, beside a
// Meet meeting, at the app's 1-s bound: processor time of the app and of the
// readers that read it, and that as a share of the minute the app reads once.
// Target: under 5 % of a core.
// Run inside scripts/test-env:
//   scripts/test-env build/bench/tamso_calendar_query_bench
#include "HostileInvitations.h"
#include "LocalCalendar.h"
#include "PrivateCalendarService.h"
#include "platform/linux/eds/EdsCalendarEvents.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <memory>
// GLib's headers use "signals" as a name, which Qt's keyword macro would rewrite.
#undef signals
#include <libecal/libecal.h>
#define signals Q_SIGNALS

using namespace Qt::StringLiterals;

namespace {

constexpr int repeatingEvents = 2000;

ESourceRegistry* registry = nullptr;

QString utc(const QDateTime& time)
{
    return time.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
}

// 2,000 daily meetings since a month ago; `near` of them start within the
// ten minutes around now, the others six hours away.
QStringList dailyMeetings(const QDateTime& now, int near)
{
    QStringList events;
    for (int index = 0; index < repeatingEvents; ++index) {
        const QDateTime start = index < near ? now.addSecs((index % 20 - 10) * 30) : now.addSecs(6 * 3600);
        events.append(u"BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\nSUMMARY:Daily %3\r\n"
                      "LOCATION:https://meet.google.com/abc-defg-hij\r\nDTSTART:%4\r\nDURATION:PT30M\r\n"
                      "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                                 utc(now), QString::number(index),
                                                                 utc(start.addDays(-30))));
    }
    return events;
}

// Waits for the answer on the event loop, so that no polling of ours is counted.
std::optional<QList<CalendarEvent>> answerOf(QFuture<std::optional<QList<CalendarEvent>>> answer)
{
    QEventLoop loop;
    QFutureWatcher<std::optional<QList<CalendarEvent>>> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(answer);
    if (!answer.isFinished())
        loop.exec();
    return answer.resultCount() > 0 ? answer.result() : std::nullopt;
}

// Until the calendars are connected, for 30 s at most.
void waitConnected(EdsCalendarEvents& events)
{
    QElapsedTimer connecting;
    connecting.start();
    while (events.authorizationStatus() == CalendarAuthorization::NotDetermined && connecting.elapsed() < 30000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

void timeToAnswer(benchmark::State& state)
{
    const int near = int(state.range(0));
    const int pauseMs = int(state.range(1));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    LocalCalendar calendar(registry);
    QString problem = calendar.create();
    if (problem.isEmpty())
        problem = calendar.receive(dailyMeetings(now, near));
    if (!problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    EdsCalendarEvents events(std::chrono::seconds(30));
    waitConnected(events);

    qsizetype occurrences = 0;
    for (auto _ : state) {
        if (pauseMs > 0) {
            state.PauseTiming();
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < pauseMs) {
                QCoreApplication::processEvents();
                QThread::msleep(10);
            }
            state.ResumeTiming();
        }
        const std::optional<QList<CalendarEvent>> read = answerOf(events.events(now.addSecs(-900), now.addSecs(900)));
        occurrences = read ? read->size() : -1;
    }
    state.counters["occurrences"] = double(occurrences);
}

void firstReadOfHostileInvitations(benchmark::State& state)
{
    double cpuMs = 0;
    double meetingFound = 0;
    for (auto _ : state) {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        LocalCalendar calendar(registry);
        QString problem = calendar.create();
        const QList<qint64> children = childProcesses();
        EdsCalendarEvents events(std::chrono::seconds(1));
        waitConnected(events);
        // The app read before the invitations came: a reader waits ahead.
        answerOf(events.events(now.addSecs(-900), now.addSecs(900)));
        for (const auto& [name, hostile] : hostileInvitations(now)) {
            if (problem.isEmpty())
                problem = calendar.receive(hostile);
        }
        const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (problem.isEmpty())
            problem = calendar.add({dueMeetMeeting(meeting, now)});
        if (!problem.isEmpty()) {
            state.SkipWithError(qPrintable(problem));
            return;
        }
        QElapsedTimer waiting;
        waiting.start();
        while (!aReaderWaits(children) && waiting.elapsed() < 30000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        const double spentBefore = cpuSeconds();
        const std::optional<QList<CalendarEvent>> read = answerOf(events.events(now.addSecs(-900), now.addSecs(900)));
        // What it cost is known once its readers have been reaped, but for
        // the one started ahead of the next read.
        QElapsedTimer reaping;
        reaping.start();
        while (childProcessesSince(children).size() > 1 && reaping.elapsed() < 5000) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        cpuMs += (cpuSeconds() - spentBefore) * 1000;
        meetingFound += read && std::any_of(read->cbegin(), read->cend(), [&](const CalendarEvent& event) {
                            return event.calendarItemID.startsWith(meeting) || event.eventID.startsWith(meeting);
                        });
    }
    const double iterations = double(state.iterations());
    state.counters["cpu_ms"] = cpuMs / iterations;
    state.counters["minute_share_pct"] = cpuMs / iterations / 60000 * 100;
    state.counters["meeting_found"] = meetingFound / iterations;
}

} // namespace

BENCHMARK(firstReadOfHostileInvitations)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(timeToAnswer)
    ->MeasureProcessCPUTime()
    ->ArgNames({"near", "pause_ms"})
    ->Args({0, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({0, 2000})
    ->Args({100, 2000})
    ->Args({1000, 2000})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!PrivateCalendarService::isInstalled()) {
        fprintf(stderr, "evolution-data-server is not installed (scripts/setup installs it)\n");
        return 1;
    }
    QTemporaryDir home;
    PrivateCalendarService service;
    if (const QString problem = service.start(home.path()); !problem.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    registry = service.registry();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
