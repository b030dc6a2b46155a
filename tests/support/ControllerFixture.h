/*
 * Builds a whole DictationController on fakes and records what its parts are asked in one ordered
 * log, so a test can check the sequence across music, sounds, haptics and speech. The wrappers
 * here write to the log that the pipeline owns. A test starts a dictation and then calls run() or
 * advance(), since virtual time moves only when told to. Members are built in the order they are
 * declared and later ones refer to earlier ones, so that order must be kept.
 */
#pragma once

#include "FakeDictationPipeline.h"
#include "IdleCaretGlow.h"
#include "InsertionFixture.h"
#include "PanelFakes.h"
#include "core/HistoryStore.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "dictation/DictationController.h"
#include "dictation/MusicDucking.h"
#include "dictation/ProductSound.h"
#include "overlay/CaretGlowController.h"
#include "overlay/NotchPanelController.h"
#include "platform/MediaPlayers.h"
#include "platform/SoundOutput.h"
#include "platform/fake/FakeHaptics.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeMediaPlayers.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/InMemoryUserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <chrono>

// The media players of FakeMediaPlayers, each call also noted in the shared log.
class LoggedMediaPlayers final : public MediaPlayers
{
public:
    explicit LoggedMediaPlayers(QStringList& log)
        : m_log(log)
    {
    }

    // Public, so a test can set up players and look at them directly without adding to the log.
    FakeMediaPlayers players;

    // A plain function that passes on the inner task, not a coroutine: the note is made at the
    // call, even if the task is awaited later. The other task-returning overrides work the same
    // way.
    QCoro::Task<bool> isRunning(QString busName) override
    {
        note();
        return players.isRunning(busName);
    }
    QCoro::Task<bool> isPlaying(QString busName) override
    {
        note();
        return players.isPlaying(busName);
    }
    QCoro::Task<bool> pause(QString busName) override
    {
        note();
        return players.pause(busName);
    }
    QCoro::Task<bool> play(QString busName) override
    {
        note();
        return players.play(busName);
    }
    QCoro::Task<std::optional<double>> volume(QString busName) override
    {
        note();
        return players.volume(busName);
    }
    QCoro::Task<bool> setVolume(QString busName, double volume) override
    {
        note();
        return players.setVolume(busName, volume);
    }
    bool playNow(const QString& busName, QDeadlineTimer deadline) override
    {
        note();
        return players.playNow(busName, deadline);
    }
    bool setVolumeNow(const QString& busName, double volume, QDeadlineTimer deadline) override
    {
        note();
        return players.setVolumeNow(busName, volume, deadline);
    }

private:
    // One line however many calls in a row: the order against the rest is what counts.
    void note()
    {
        // Pausing, setting a volume, playing a sound and resuming gives "music", "sound ...",
        // "music": the first two calls share a line, and the sound between makes the third
        // visible.
        if (m_log.isEmpty() || m_log.constLast() != u"music"_s)
            m_log.append(u"music"_s);
    }

    QStringList& m_log;
};

// Sounds noted in the shared log as "sound <name>" and "sound error tone".
class LoggedSoundOutput final : public SoundOutput
{
public:
    explicit LoggedSoundOutput(QStringList& log)
        : m_log(log)
    {
    }

    // Uses the path for its name only and never opens the file: "Sounds/x.wav" becomes "x".
    std::unique_ptr<SoundClip> loadClip(const QString& filePath) override
    {
        return std::make_unique<Clip>(m_log, QFileInfo(filePath).completeBaseName());
    }
    void playTone(std::vector<float>, int) override { m_log.append(u"sound error tone"_s); }

private:
    class Clip final : public SoundClip
    {
    public:
        Clip(QStringList& log, QString name)
            : m_log(log)
            , m_name(std::move(name))
        {
        }
        Status status() const override { return Status::Ready; }
        // Noted when played, not when loaded, so loading a clip ahead of time leaves no trace in
        // the log.
        void playFromStart() override { m_log.append(u"sound "_s + m_name); }

    private:
        QStringList& m_log;
        QString m_name;
    };

    QStringList& m_log;
};

// The dictation controller on fakes and virtual time. The editor (process 100)
// is the target; Spotify plays, so the ducking has something to pause. Every
// part notes what it is asked in one log, `pipeline.log`.
struct ControllerFixture : InsertionFixture
{
    // Taken by position from the ducking's own list, so reordering that list would make this
    // another player.
    static inline const QString spotify = MusicDucking::players()[1].busName;

    ControllerFixture()
    {
        // Empty files are enough, as LoggedSoundOutput does not read them. This body runs after
        // the members are built, so `sounds` already exists by now and a lookup in its constructor
        // would find nothing.
        QDir(files.path()).mkpath(u"Sounds"_s);
        for (QStringView name : {ProductSound::startRecording, ProductSound::endRecording}) {
            QFile file(files.filePath(u"Sounds/"_s + name.toString() + u".wav"_s));
            file.open(QIODevice::WriteOnly);
        }
        players.players.setPlayer(spotify, {.running = true, .playing = true, .volume = 80});
        // Captures `this`, so the fixture has to stay where it was built.
        haptics.onPerform = [this](const QString& name) {
            log.append(u"haptic "_s + name);
        };
    }

    // Starts a dictation, or onboarding's try-out, and lets its start run.
    void startDictation(bool trial = false)
    {
        if (trial)
            controller.startOnboardingTrial();
        else
            controller.start();
        run();
    }
    // Lets queued reports, drains and zero-delay timers run.
    void run()
    {
        // An event can set a timer that is due at once, and a timer can queue another event, so
        // one pass is not enough. Eight passes follow such a chain for a while; a longer one is
        // left unfinished. Advancing by zero fires what is due without moving time.
        for (int pass = 0; pass < 8; ++pass) {
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(0));
        }
    }
    // Moves virtual time on a millisecond at a time, letting everything due run.
    void advance(std::chrono::milliseconds by)
    {
        // Work already queued runs first, so the timers it sets count from the present moment and
        // not from a later one.
        run();
        for (auto gone = std::chrono::milliseconds(0); gone < by; ++gone) {
            // Small steps keep chained delays exact. If work at 5 ms sets a 10 ms timer, it fires
            // at 15 ms; a single jump of 20 ms would run the queued work only at the end.
            clock.advance(std::chrono::milliseconds(1));
            run();
        }
    }
    // A dictation that has reached listening.
    void startListening()
    {
        controller.start();
        run();
        // A failed QVERIFY2 returns from this helper only, and the calling test goes on. The
        // message is the log so far, which shows how far the start got.
        QVERIFY2(controller.status() == DictationStatus::Listening, qPrintable(log.join(u", "_s)));
    }

    QTemporaryDir files;
    FakeDictationPipeline pipeline;
    // Refers into `pipeline`, so it has to come after it and before the parts that are given the
    // log.
    QStringList& log = pipeline.log;
    InMemoryUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain {secrets};
    FakeLoginItems loginItems;
    SettingsStore settings {defaults, keychain, loginItems, QString(), {}};
    HistoryStore history {files.filePath(u"history.json"_s), clock, {}};
    LoggedMediaPlayers players {log};
    // The setting is read through a callback, so a test can change it after the fixture is built.
    MusicDucking music {players, [this] {
                            return settings.musicWhileDictating();
                        }};
    LoggedSoundOutput soundOutput {log};
    ProductSound sounds {files.path(), soundOutput};
    FakeHaptics haptics;
    TargetApplicationTracker tracker {windows};
    IdleCaretGlow idleGlow {settings, clock, clock};
    CaretGlowController& glow = idleGlow.controller;
    PanelFakes panelFakes;
    // Declared last and so destroyed first, while the parts it was given still exist. The one
    // virtual clock serves as both clock and scheduler, which keeps time stamps and timers in
    // step.
    DictationController controller {{
        .settings = settings,
        .history = history,
        .music = music,
        .sounds = sounds,
        .haptics = haptics,
        .accessibility = trust,
        .insertion = service,
        .tracker = tracker,
        .clipboard = clipboard,
        .caretGlow = glow,
        .pipeline = pipeline,
        .clock = clock,
        .scheduler = clock,
        .makePanel =
            [this](OverlayModel& model) { return panelFakes.make(model, settings, windows, probe, probeLog, clock); },
    }};
};
