#pragma once

#include "DesktopPanel.h"
#include "IdleCaretGlow.h"
#include "LoopbackHttpsServer.h"
#include "LoopbackRealtimeServer.h"
#include "LoopbackTls.h"
#include "PulseTesting.h"
#include "X11InsertionStack.h"
#include "audio/SpeechIoThread.h"
#include "core/HistoryStore.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "dictation/DictationController.h"
#include "dictation/MusicDucking.h"
#include "dictation/ProductSound.h"
#include "dictation/SonioxDictationPipeline.h"
#include "overlay/CaretGlowController.h"
#include "overlay/NotchPanelController.h"
#include "platform/AppPaths.h"
#include "platform/fake/FakeHaptics.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeSoundOutput.h"
#include "platform/linux/dbus/MprisMediaPlayers.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/pulse/GrantedMicrophonePermission.h"
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>

// Everything the app needs for dictations on the test desktop, made afresh for
// each test: the settings, history and defaults in a temporary folder, capture
// from the test sound server, the realtime client on "speech-io" against a
// loopback speech service with credentials minted by a loopback token
// endpoint, the real recording panel, and insertion, clipboard and
// accessibility through the desktop's X11. Sounds, haptics and the glow are
// the only stand-ins.
struct DesktopDictation
{
    using Credentials = std::function<SpeechCredentialSources(SettingsStore&)>;

    DesktopDictation(X11InsertionStack& x11, const Credentials& credentials)
        : paths(AppPaths::underRoot(folder.path()))
        , defaults(paths.defaultsFile(), clock)
        , history(paths, clock, [this] { return settings.historyRetention(); })
        , x11(x11)
        , pipeline({
              .credentialSources = credentials(settings),
              .configuration = SpeechServiceConfiguration::standard(),
              .network = network,
              .speechIo = speechIo,
              .speechIoScheduler = scheduler,
              .speechIoClock = clock,
              .microphonePermission = microphonePermission,
              .audioSources = audioSources,
              .captureBackend = captureBackend,
          })
    {
        // The start and end sounds are looked up on disk; empty ones will do.
        QDir(folder.path()).mkpath(QStringLiteral("Sounds"));
        for (QStringView name : {ProductSound::startRecording, ProductSound::endRecording}) {
            QFile file(folder.filePath(QStringLiteral("Sounds/") + name.toString() + QStringLiteral(".wav")));
            file.open(QIODevice::WriteOnly);
        }
    }

    // Starts both loopback services and points the settings at the token
    // endpoint, which hands out a temporary key for the speech service. Empty
    // on success, else what failed.
    QString serve()
    {
        if (!tokenEndpoint.listen())
            return tokenEndpoint.error();
        if (!speechService.listen())
            return QStringLiteral("the speech service could not listen");
        const QJsonObject answer {{QStringLiteral("api_key"), QStringLiteral("temp:e2e")},
                                  {QStringLiteral("ws_url"), speechService.url().toString()}};
        tokenEndpoint.setAnswer({200, QJsonDocument(answer).toJson(QJsonDocument::Compact)});
        settings.setTokenEndpoint(tokenEndpoint.endpoint());
        return {};
    }

    // The speech service hears "Hello wor" half a second into the audio, then
    // "Hello world again" after a second and a half, the last word not final.
    void hearHelloWorldAgain()
    {
        constexpr qint64 bytesPerSecond = PulseTesting::sampleRate * 2;
        speechService.answerAfterAudio(bytesPerSecond / 2,
                                       {tokens({{QStringLiteral("Hello"), false}, {QStringLiteral(" wor"), false}})});
        speechService.answerAfterAudio(bytesPerSecond * 3 / 2, {tokens({{QStringLiteral("Hello"), true},
                                                                        {QStringLiteral(" world"), true},
                                                                        {QStringLiteral(" again"), false}})});
    }

    // A message of the speech service with these tokens (text, final).
    static QString tokens(const QList<std::pair<QString, bool>>& list, bool finished = false)
    {
        QJsonArray array;
        for (const auto& [text, isFinal] : list)
            array.append(QJsonObject {{QStringLiteral("text"), text}, {QStringLiteral("is_final"), isFinal}});
        QJsonObject message {{QStringLiteral("tokens"), array}};
        if (finished)
            message.insert(QStringLiteral("finished"), true);
        return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }

    QTemporaryDir folder;
    AppPaths paths;
    SystemClock clock;
    QtScheduler scheduler;
    JsonFileUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain {secrets};
    FakeLoginItems loginItems;
    SettingsStore settings {defaults, keychain, loginItems, QString(), {}};
    HistoryStore history;
    MprisMediaPlayers players;
    MusicDucking music {players, [this] {
                            return settings.musicWhileDictating();
                        }};
    FakeSoundOutput soundOutput;
    ProductSound sounds {folder.path(), soundOutput};
    FakeHaptics haptics;
    X11InsertionStack& x11;
    TargetApplicationTracker tracker {x11.windows};
    IdleCaretGlow idleGlow {settings, clock, scheduler};
    DesktopPanel panel {x11.display.get()};

    LoopbackTokenEndpoint tokenEndpoint;
    LoopbackRealtimeServer speechService;
    TrustingNetworkAccessManager network {QList {LoopbackTls::shared()->authority}};
    SpeechIoThread speechIo;
    std::shared_ptr<PulseConnection> pulse = std::make_shared<PulseConnection>(speechIo.thread());
    PulseAudioSourceDirectory audioSources {pulse};
    PulseAudioCaptureBackend captureBackend {pulse};
    GrantedMicrophonePermission microphonePermission;
    SonioxDictationPipeline pipeline;
    DictationController controller {{
        .settings = settings,
        .history = history,
        .music = music,
        .sounds = sounds,
        .haptics = haptics,
        .accessibility = x11.trust,
        .insertion = x11.service,
        .tracker = tracker,
        .clipboard = x11.clipboard,
        .caretGlow = idleGlow.controller,
        .pipeline = pipeline,
        .clock = clock,
        .scheduler = scheduler,
        .makePanel =
            [this](OverlayModel& model) {
                return panel.make(model, {
                                             .settings = settings,
                                             .sources = audioSources,
                                             .actions = {},
                                             .windows = x11.windows,
                                             .probe = x11.probe,
                                             .probeLog = x11.probeLog,
                                             .clock = clock,
                                             .scheduler = scheduler,
                                         });
            },
    }};
};
