// What reading the links of hostile invitations costs the calendar watch's
// worker thread: 1,000 occurrences of one event whose four texts are 64K
// characters each (target: under 20 ms), and 1,000 and 10,000 distinct such
// events (target: 10,000 under 500 ms). No text holds a link, so every
// search reads as far as it may; the last row's texts are nothing but the
// endings of the hosts, the search's worst case.
#include "meetings/detection/CalendarWatch.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// 64K characters of invitation prose, different in each of the four texts.
QString longText(QChar fill)
{
    QString text;
    while (text.size() < 64 * 1024)
        text += u"Agenda: quarterly numbers, hiring, the offsite "_s + fill + u' ';
    text.truncate(64 * 1024);
    return text;
}

QString endingsText()
{
    QString text;
    while (text.size() < 64 * 1024)
        text += u"x.com.us.si"_s;
    text.truncate(64 * 1024);
    return text;
}

CalendarEvent hostileEvent(const QString& id, const QDateTime& start, bool endings = false)
{
    static const QString url = longText(u'u');
    static const QString location = longText(u'l');
    static const QString notes = longText(u'n');
    static const QString structured = longText(u's');
    static const QString worst = endingsText();
    if (endings) {
        CalendarEvent event = hostileEvent(id, start);
        event.url = event.location = event.notes = event.structuredLocationTitle = worst;
        return event;
    }
    CalendarEvent event;
    event.eventID = id;
    event.title = u"Sync"_s;
    event.start = start;
    event.end = start.addSecs(1);
    event.url = url;
    event.location = location;
    event.notes = notes;
    event.structuredLocationTitle = structured;
    return event;
}

const QDateTime now(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);

void BM_OccurrencesOfOneEvent(benchmark::State& state)
{
    QList<CalendarEvent> events;
    for (qint64 occurrence = 0; occurrence < state.range(0); ++occurrence)
        events.append(hostileEvent(u"flood"_s, now.addSecs(occurrence)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CalendarWatch::meetings(events));
}
BENCHMARK(BM_OccurrencesOfOneEvent)->Arg(100)->Arg(1'000)->Unit(benchmark::kMillisecond);

void BM_DistinctEvents(benchmark::State& state)
{
    QList<CalendarEvent> events;
    for (qint64 event = 0; event < state.range(0); ++event)
        events.append(hostileEvent(QString::number(event), now));
    for (auto _ : state)
        benchmark::DoNotOptimize(CalendarWatch::meetings(events));
}
BENCHMARK(BM_DistinctEvents)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_DistinctEventsFullOfHostEndings(benchmark::State& state)
{
    QList<CalendarEvent> events;
    for (qint64 event = 0; event < state.range(0); ++event)
        events.append(hostileEvent(QString::number(event), now, true));
    for (auto _ : state)
        benchmark::DoNotOptimize(CalendarWatch::meetings(events));
}
BENCHMARK(BM_DistinctEventsFullOfHostEndings)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
