// The meeting store with 500 half-hour meetings (about 36 MB):
// - loading it: target under 2 s;
// - a save after one update, next to AtomicFile::write of the same bytes:
//   target within 1.5 times that;
// - resident memory of a process that has loaded it: target under 4 times
//   the file's size (measured in a fresh process, `--rss-after-load <root>`).
#include "ProcessUsage.h"
#include "meetings/MeetingStore.h"
#include "meetings/MeetingsFile.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/fake/VirtualClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstring>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// Writes a file of generated meetings to a temporary folder and puts a real MeetingStore through a
// load, a save and a measure of its memory. The benchmarks share that folder, built when the first
// of them asks for it, so titles changed by BM_SaveAfterUpdate are in the file that later ones
// read. For the memory figure the program starts itself again with a flag, which main answers
// before the benchmark library sees the arguments.
constexpr int meetingCount = 500;

const QStringList& words()
{
    static const QStringList list =
        u"we will review the budget before lunch and then talk about hiring okay sounds "
        "good café déjà vu so what do you think about the numbers this quarter"_s.split(u' ');
    return list;
}

// Half an hour: about 4,500 words in turns of about 20 words, two speakers.
MeetingRecord halfHourMeeting(int index)
{
    // The 225 turns start 8 s apart, which fills exactly the 1,800 s between startedAt and
    // endedAt; a turn ends 400 ms before the next begins.
    MeetingRecord record;
    record.id = QUuid::createUuid();
    record.startedAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(index) * 86400);
    record.endedAt = record.startedAt.addSecs(1800);
    record.title = u"Weekly sync %1"_s.arg(index);
    record.source = u"detected:Zoom"_s;
    record.speakerNames = {{u"1"_s, u"Ana"_s}};
    record.speakerSources =
        QMap<QString, SpeakerSource> {{u"1"_s, SpeakerSource::Microphone}, {u"2"_s, SpeakerSource::Call}};
    record.languageCode = u"en"_s;
    QStringList transcript;
    // Starting at the meeting's index shifts the 28-word cycle, so neighbouring meetings differ in
    // text; meetings 0 and 28 say the same.
    int word = index;
    for (int turn = 0; turn < 225; ++turn) {
        QStringList said;
        for (int w = 0; w < 20; ++w)
            said.append(words().at(word++ % words().size()));
        const QString speaker = QString::number(1 + turn % 2);
        const QString text = said.join(u' ');
        record.segments.append(MeetingSegment {speaker, turn * 8000LL, turn * 8000LL + 7600, text});
        transcript.append(u"Speaker "_s + speaker + u": "_s + text);
    }
    record.transcript = transcript.join(u'\n');
    return record;
}

// A data folder holding the 500 meetings; the file's size.
qint64 writeMeetings(const QString& root)
{
    // Counting down puts the latest meeting first, since a higher index starts a day later.
    QList<QByteArray> encoded;
    for (int i = meetingCount - 1; i >= 0; --i)
        encoded.append(MeetingsFile::encode(halfHourMeeting(i)).value());
    const QByteArray contents = MeetingsFile::join(encoded);
    AtomicFile::write(MeetingStore::defaultFilePath(AppPaths::underRoot(root)), contents);
    return contents.size();
}

// Owns the temporary folder, which is deleted with it. fileSize() stays the size first written,
// even after a save has changed the file.
class Fixture
{
public:
    Fixture() { m_fileSize = writeMeetings(m_root.path()); }
    QString root() const { return m_root.path(); }
    QString file() const { return MeetingStore::defaultFilePath(AppPaths::underRoot(root())); }
    qint64 fileSize() const { return m_fileSize; }

private:
    QTemporaryDir m_root;
    qint64 m_fileSize = 0;
};

Fixture& fixture()
{
    // Built on the first call and kept until the program exits. The child process never calls
    // this, so generating the meetings adds nothing to its memory.
    static Fixture instance;
    return instance;
}

void BM_Load(benchmark::State& state)
{
    VirtualClock clock;
    const AppPaths paths = AppPaths::underRoot(fixture().root());
    for (auto _ : state) {
        // The store is made and destroyed inside the loop, so the time covers both loading the
        // meetings and freeing them.
        MeetingStore store(paths, clock, clock);
        if (store.meetings().size() != meetingCount)
            state.SkipWithError("not every meeting loaded");
    }
    state.counters["file_MB"] = double(fixture().fileSize()) / 1e6;
}

void BM_SaveAfterUpdate(benchmark::State& state)
{
    VirtualClock clock;
    // Loaded outside the loop, so the load is not timed.
    MeetingStore store(AppPaths::underRoot(fixture().root()), clock, clock);
    int round = 0;
    for (auto _ : state) {
        // A copy is edited, and the store learns of the change through update(). The counter gives
        // a new title in every iteration, so no save follows an unchanged record.
        MeetingRecord changed = store.meetings().at(250);
        changed.title = u"Renamed %1"_s.arg(++round);
        store.update(std::move(changed));
        if (store.lastSaveFailed())
            state.SkipWithError("the save failed");
    }
}

void BM_AtomicWriteOfTheSameBytes(benchmark::State& state)
{
    QFile file(fixture().file());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no file");
        return;
    }
    // Read once before the timing starts. The copy goes into the same folder, so both writes meet
    // the same file system, and under another name, so the meetings file is left alone.
    const QByteArray contents = file.readAll();
    const QString target = QFileInfo(fixture().file()).absolutePath() + u"/copy.json"_s;
    for (auto _ : state)
        AtomicFile::write(target, contents);
}

// Runs this program afresh to load the store and report its resident memory.
void BM_ResidentAfterLoad(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--rss-after-load"_s, fixture().root()});
        // False also when the child could not be started; exit code 1 means it did not find all
        // 500 meetings.
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError("the loading process failed");
            return;
        }
        // The child prints KiB, turned here into millions of bytes to match file_MB: 102,400 KiB
        // is 104.86 MB, or 2.9 times a 36 MB file.
        const double residentMB = child.readAllStandardOutput().trimmed().toDouble() * 1024 / 1e6;
        state.counters["resident_MB"] = residentMB;
        state.counters["file_MB"] = double(fixture().fileSize()) / 1e6;
        state.counters["resident_per_file"] = residentMB * 1e6 / double(fixture().fileSize());
    }
}

} // namespace

// Registered ahead of the save benchmark, so the child loads the file as first written and
// fileSize() is its true size.
BENCHMARK(BM_ResidentAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->UseRealTime();
// Same iterations and repetitions as the plain write below, to compare like with like. Real time
// counts the wait for the disk, which CPU time would leave out.
BENCHMARK(BM_SaveAfterUpdate)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_AtomicWriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->UseRealTime();

int main(int argc, char* argv[])
{
    // Must exist before the benchmarks run, as applicationFilePath() needs it to find the program
    // to start again.
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--rss-after-load") == 0) {
        VirtualClock clock;
        MeetingStore store(AppPaths::underRoot(QString::fromLocal8Bit(argv[2])), clock, clock);
        if (store.meetings().size() != meetingCount)
            return 1;
        // Measured while the store is still in scope, so its meetings are in the figure.
        std::cout << residentKiB() << std::endl;
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
