// The history window filters every kept entry on each keystroke in its search
// field, on the transcripts with the speakers' names applied. A frame is 16 ms:
// one pass over 10,000 entries of about 600 characters must fit in it.
#include "core/HistoryStore.h"
#include "history/HistorySearch.h"
#include "history/HistoryViewModel.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/VirtualClock.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int entryCount = 10000;
constexpr int entryLength = 600;

const QStringList& words()
{
    static const QStringList list =
        QStringLiteral("the meeting agreed to move the launch date next quarter budget review "
                       "customer feedback shows the onboarding flow needs work pricing page café "
                       "über naïve résumé we should follow up with design and engineering about "
                       "latency numbers and the dashboard export ok sounds good thanks everyone")
            .split(QLatin1Char(' '));
    return list;
}

// Deterministic transcripts; every third has speaker labels and names for them.
QList<HistoryEntry> makeEntries()
{
    std::mt19937 random(20);
    std::uniform_int_distribution<qsizetype> pick(0, words().size() - 1);
    QList<HistoryEntry> entries;
    entries.reserve(entryCount);
    for (int index = 0; index < entryCount; ++index) {
        const bool named = index % 3 == 0;
        QString text;
        int turn = 0;
        while (text.size() < entryLength) {
            if (named && text.size() >= turn * 120) {
                text += QStringLiteral("Speaker %1: ").arg(turn % 3 + 1);
                ++turn;
            }
            text += words()[pick(random)] + QLatin1Char(' ');
        }
        HistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.createdAt = 700000000.0 - index * 60.0;
        entry.text = text;
        entry.mode = QStringLiteral("clean");
        if (named)
            entry.speakerNames = QMap<QString, QString> {{QStringLiteral("1"), QStringLiteral("Ana")},
                                                         {QStringLiteral("2"), QStringLiteral("Bo")}};
        entries.append(std::move(entry));
    }
    return entries;
}

// Typing "Dashboard Exports" into the window's search field one key at a
// time: each iteration is one keystroke.
void BM_SearchPerKeystroke(benchmark::State& state)
{
    QTemporaryDir folder;
    VirtualClock clock;
    FakeClipboard clipboard;
    HistoryStore store(folder.filePath(QStringLiteral("history.json")), clock, {});
    store.setEntries(makeEntries());
    HistoryViewModel model(store, clipboard, clock);

    const QString typed = QStringLiteral("Dashboard Exports");
    qsizetype length = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        model.setSearch(typed.left(length));
        shown += model.visible().size();
    }
    state.counters["shown"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SearchPerKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A change of the store (here one entry deleted) makes the searched text of
// new or renamed entries only.
void BM_StoreChange(benchmark::State& state)
{
    const QList<HistoryEntry> entries = makeEntries();
    HistorySearch search;
    search.setEntries(entries);
    bool shorter = false;
    for (auto _ : state) {
        search.setEntries(shorter ? entries.mid(1) : entries);
        shorter = !shorter;
    }
}
BENCHMARK(BM_StoreChange)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
