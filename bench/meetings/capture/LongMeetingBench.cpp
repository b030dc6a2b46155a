// A two-hour meeting at full speed on the recorder, with the speech service,
// the sound server and the windows stood in for: three speakers, 150 words a
// minute, a result every 2 s and a mixed chunk every 20 ms of meeting time.
// Prints how resident memory grows per hour and what one result costs the GUI
// thread after 1 minute and after 2 hours. Run with QT_QPA_PLATFORM=offscreen.
#include "FakeDictationPipeline.h"
#include "FakePanelWindow.h"
#include "InMemorySettings.h"
#include "ProcessUsage.h"
#include "PromptFakes.h"
#include "meetings/MeetingStore.h"
#include "meetings/capture/MeetingAudioPipe.h"
#include "meetings/capture/MeetingBadgeController.h"
#include "meetings/capture/MeetingRecorder.h"
#include "meetings/capture/ScreenRecorder.h"
#include "platform/AppPaths.h"
#include "platform/fake/VirtualClock.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives a real MeetingRecorder by hand through 3,600 results, with no waiting for real time. Each
// round mixes 2 s of chunks, lets the event loop handle them, moves the virtual clock on and then
// times the delivery of one result. The transcript grows throughout, so work that depends on its
// length shows up as a gap between the early and late medians, and kept memory as growth in the
// resident figures.
constexpr qint64 chunksPerResult = 100; // 2 s
constexpr int wordsPerResult = 5; // 150 a minute

// One pass over the events pending now; work that needs several passes needs several calls.
void settle()
{
    QCoreApplication::processEvents();
}

// Takes a copy because nth_element reorders it. The list must not be empty; of 100 values it gives
// the 51st smallest, not the mean of the middle two.
double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir root;
    VirtualClock clock;
    const AppPaths paths = AppPaths::underRoot(root.path());
    MeetingStore store(paths, clock, clock);
    InMemorySettings settings;
    settings.settings.setMeetingsRecordScreen(false);
    FakeDictationPipeline pipeline;
    // Set before start(), so that it is in place when the client is made. Two hours of audio are
    // 360,000 chunks of 640 bytes, about 230 MB, which would swamp the recorder's own growth if
    // the fake held on to them.
    pipeline.prepareClient = [](FakeSpeechClient& client) {
        client.keepsAudio = false;
    };
    MeetingAudioPipe pipe;
    PromptFakes prompts(clock);
    const std::unique_ptr<MeetingPromptController> prompt = prompts.make();
    CardDesk badgeDesk(clock);
    MeetingBadgeController badge({
        .makeWindow = [](FloatingPanelModel&) { return std::make_unique<FakePanelWindow>(); },
        .context = badgeDesk.context(),
    });
    // Declared after everything it is handed, so it is destroyed first, while those objects still
    // exist.
    MeetingRecorder recorder({
        .settings = settings.settings,
        .pipeline = pipeline,
        .pipe = pipe,
        .store = store,
        .prompt = *prompt,
        .badge = badge,
        .clock = clock,
        .scheduler = clock,
        .makeScreenRecorder = {},
        .openReview = [](const QUuid&) {},
        .playSound = [](QStringView) {},
        .reportUsage = [](double) {},
        .notesAvailable = [] { return false; },
        .requestNotes = [](const QUuid&) {},
    });

    recorder.start(std::nullopt, u"manual"_s, std::nullopt);
    // Recording may begin only after some passes of the event loop; twenty are allowed, so a
    // failed start ends the program instead of hanging it.
    for (int pass = 0; pass < 20 && recorder.phase().kind() != MeetingRecorder::Phase::Recording; ++pass)
        settle();
    if (recorder.phase().kind() != MeetingRecorder::Phase::Recording) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }
    // Taken only once recording has begun, since back() needs a mixer to be there.
    FakeAudioMixer& mixer = *pipeline.mixers.back();
    FakeSpeechClient& client = pipeline.client();

    const QByteArray chunk(640, '\0');
    QString finalText;
    qint64 index = 0;
    qint64 results = 0;
    const qint64 resultsPerHour = 3600 / 2;
    qint64 residentAtStart = 0;
    qint64 residentAtHour = 0;
    // Medians over a hundred results: after about a minute, and at the end.
    std::vector<double> nanosAtMinute;
    std::vector<double> nanosAtTwoHours;
    const int measured = 100;

    for (; results < 2 * resultsPerHour; ++results) {
        for (qint64 i = 0; i < chunksPerResult; ++i, ++index) {
            // A third of the chunks come from the microphone, the rest from the call.
            const auto source =
                index % 3 == 0 ? RealtimeAudioMixer::Source::microphone : RealtimeAudioMixer::Source::system;
            mixer.mix(index, source, chunk);
        }
        // The audio is dealt with here, before the timer starts, so its cost does not count
        // towards the result's.
        settle();
        clock.advance(2s);

        // One turn of one of three speakers, each a batch of five words.
        const QString speaker = QString::number(results % 3 + 1);
        QList<SonioxResult::Token> tokens;
        QString words;
        for (int w = 0; w < wordsPerResult; ++w) {
            const QString word = u" word"_s + QString::number((results * wordsPerResult + w) % 97);
            // index already stands past this round's chunks, so index * 20 is the end of the 2 s.
            // In the first round it is 100, and the words start at 0, 400, 800, 1200 and 1600 ms,
            // the last ending at 1900.
            const qint64 startMs = index * 20 - 2000 + w * 400;
            tokens.append({word, true, speaker, startMs, startMs + 300, u"en"_s});
            words += word;
        }
        // The whole transcript so far is reported each time, not just the new turn; by the end it
        // is about 160,000 characters.
        finalText += u"\nSpeaker "_s + speaker + u":"_s + words;

        const auto began = std::chrono::steady_clock::now();
        client.reportFinalTokens(tokens);
        client.report(finalText, u" and"_s);
        // Inside the timed part, so work the recorder posts to the event loop is counted too.
        settle();
        const double nanos = double(std::chrono::nanoseconds(std::chrono::steady_clock::now() - began).count());

        // Results 20 to 119, about 40 s to 4 minutes in, to be set against the last 100.
        if (results >= 20 && results < 20 + measured)
            nanosAtMinute.push_back(nanos);
        if (results >= 2 * resultsPerHour - measured)
            nanosAtTwoHours.push_back(nanos);
        // Some 62 s in, so what is allocated at the start is not taken for growth.
        if (results == 30)
            residentAtStart = residentKiB();
        if (results == resultsPerHour)
            residentAtHour = residentKiB();
    }
    const qint64 residentAtEnd = residentKiB();

    std::printf("long meeting: %lld chunks, %lld results, %lld chunks sent\n", static_cast<long long>(index),
                static_cast<long long>(results), static_cast<long long>(client.audioChunks));
    // The growth spans 119 minutes, from minute 1 to minute 120: 20,309 KiB more is 19.83 MB, or
    // 10.00 an hour.
    std::printf("resident: %lld KiB at 1 min, %lld KiB at 1 h, %lld KiB at 2 h: %.2f MB an hour\n",
                static_cast<long long>(residentAtStart), static_cast<long long>(residentAtHour),
                static_cast<long long>(residentAtEnd),
                double(residentAtEnd - residentAtStart) / 1024.0 / (119.0 / 60.0));
    const double early = median(nanosAtMinute);
    const double late = median(nanosAtTwoHours);
    std::printf("one result on the GUI thread: %.1f us at 1 min, %.1f us at 2 h (%.2fx)\n", early / 1000, late / 1000,
                late / early);
    // The figures are printed but not judged; the exit code is 1 only when the recording did not
    // start.
    return 0;
}
