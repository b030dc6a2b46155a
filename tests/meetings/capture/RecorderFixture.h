#pragma once

#include "FakeDictationPipeline.h"
#include "FakePanelWindow.h"
#include "InMemorySettings.h"
#include "PromptFakes.h"
#include "StartedTask.h"
#include "meetings/MeetingStore.h"
#include "meetings/capture/MeetingAudioPipe.h"
#include "meetings/capture/MeetingBadgeController.h"
#include "meetings/capture/MeetingRecorder.h"
#include "meetings/capture/ScreenRecorder.h"
#include "platform/AppPaths.h"
#include "platform/fake/FakeFrameSource.h"
#include "platform/fake/FakeMovieWriter.h"
#include "platform/fake/VirtualClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

// A meeting recorder on fakes for what a test machine lacks (speech service,
// sound server, screen, windows) and real parts for the rest: the meeting
// store in a temporary folder, the audio pipe, the prompt and badge
// controllers. What it asked of the outside is logged in order in
// `pipeline.log`, with the screen, sounds, reviews, usage and notes.
struct RecorderFixture
{
    RecorderFixture()
    {
        settings.settings.setMeetingsRecordScreen(false);
        settings.settings.setMeetingsAutoAnalyze(true);
        settings.settings.setPreferredLanguageCode(QString());
    }

    // Lets queued reports, pipe calls and released steps run.
    static void settle()
    {
        for (int pass = 0; pass < 10; ++pass)
            QCoreApplication::processEvents();
    }

    std::shared_ptr<StartedTask<void>> startRecording(std::optional<QString> title = std::nullopt,
                                                      QString source = QStringLiteral("manual"))
    {
        auto started = startTask(recorder.start(std::move(title), std::move(source), std::nullopt));
        QTest::qWaitFor([&] { return started->finished; }, 5000);
        settle();
        return started;
    }

    std::optional<MeetingRecord> stopRecording()
    {
        auto stopped = startTask(recorder.stop());
        QTest::qWaitFor([&] { return stopped->finished; }, 5000);
        return stopped->value.value_or(std::nullopt);
    }

    QStringList log() const { return pipeline.log; }
    bool badgeShowing() const { return badgeWindow && badgeWindow->isVisible(); }

    QTemporaryDir root;
    VirtualClock clock {QDateTime(QDate(2026, 3, 5), QTime(14, 7, 30))};
    AppPaths paths = AppPaths::underRoot(root.path());
    MeetingStore store {paths, clock, clock};
    InMemorySettings settings;
    FakeDictationPipeline pipeline;
    MeetingAudioPipe pipe;
    PromptFakes prompts {clock};
    std::unique_ptr<MeetingPromptController> prompt = prompts.make();
    CardDesk badgeDesk {clock};
    FakePanelWindow* badgeWindow = nullptr;
    MeetingBadgeController badge {MeetingBadgeController::Dependencies {
        .makeWindow =
            [this](FloatingPanelModel&) {
                auto made = std::make_unique<FakePanelWindow>();
                badgeWindow = made.get();
                return made;
            },
        .context = badgeDesk.context(),
    }};

    // The movie: its fakes are kept for the test while the recorder owns them.
    bool screenStarts = true;
    FakeFrameSource* frames = nullptr;
    FakeMovieWriter* movieWriter = nullptr;
    QStringList moviePaths;

    QList<QUuid> reviewed;
    QList<double> usageReported;
    bool notesAvailable = true;
    QList<QUuid> notesRequested;

    MeetingRecorder recorder {MeetingRecorder::Dependencies {
        .settings = settings.settings,
        .pipeline = pipeline,
        .pipe = pipe,
        .store = store,
        .prompt = *prompt,
        .badge = badge,
        .clock = clock,
        .scheduler = clock,
        .makeScreenRecorder =
            [this](const QString& path) {
                pipeline.log.append(QStringLiteral("screen"));
                moviePaths.append(path);
                auto source = std::make_unique<FakeFrameSource>();
                auto writer = std::make_unique<FakeMovieWriter>();
                source->setStartSucceeds(screenStarts);
                frames = source.get();
                movieWriter = writer.get();
                return std::make_unique<ScreenRecorder>(path, std::move(source), std::move(writer));
            },
        .openReview = [this](const QUuid& id) { reviewed.append(id); },
        .playSound = [this](QStringView name) { pipeline.log.append(QStringLiteral("sound ") + name.toString()); },
        .reportUsage = [this](double seconds) { usageReported.append(seconds); },
        .notesAvailable = [this] { return notesAvailable; },
        .requestNotes = [this](const QUuid& id) { notesRequested.append(id); },
    }};
};
