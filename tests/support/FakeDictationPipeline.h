#pragma once

#include "dictation/DictationAudioMixer.h"
#include "dictation/DictationPipeline.h"
#include "dictation/DictationSpeechClient.h"
#include "platform/fake/FakeAudioCaptureBackend.h"
#include "platform/fake/FakeAudioSourceDirectory.h"
#include "platform/fake/FakeMicrophonePermission.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

// An awaited step whose end the test decides: by default it ends at once; while
// held it waits for release(); a scripted error is thrown when it ends.
class ScriptedStep
{
public:
    bool held = false;
    std::optional<QString> error;

    QCoro::Task<> run();
    // Lets every waiting run go on, from the event loop, as a future or a reply would.
    void release();
    bool isWaiting() const { return !m_waiting.empty(); }

private:
    struct Wait
    {
        ScriptedStep* step;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller) { step->m_waiting.push_back(caller); }
        void await_resume() const noexcept { }
    };

    std::vector<std::coroutine_handle<>> m_waiting;
};

// A speech session that records what it is asked and reports what the test says.
class FakeSpeechClient final : public DictationSpeechClient
{
public:
    FakeSpeechClient(QStringList& log, RealtimeTranscriptionOptions options, SonioxRealtimeClient::Callbacks callbacks);

    QCoro::Task<> start() override;
    void sendAudio(const QByteArray& chunk) override
    {
        ++audioChunks;
        if (keepsAudio)
            audio.append(chunk);
    }
    QCoro::Task<> finish() override;
    void cancel() override;

    // As the real client does, from its own thread's point of view: the
    // controller brings them over to the GUI thread.
    void report(const QString& finalText, const QString& liveText) { callbacks.onUpdate(finalText, liveText); }
    void reportError(const QString& message) { callbacks.onError(message); }
    void reportFinalTokens(const QList<SonioxResult::Token>& tokens)
    {
        if (callbacks.onFinalTokens)
            callbacks.onFinalTokens(tokens);
    }

    const RealtimeTranscriptionOptions options;
    const SonioxRealtimeClient::Callbacks callbacks;
    ScriptedStep startStep;
    // Held: the drain waits for the service's last results.
    ScriptedStep finishStep;
    QList<QByteArray> audio;
    // Every chunk sent, also when they are not kept (long runs of a benchmark).
    qint64 audioChunks = 0;
    bool keepsAudio = true;
    int finishCalls = 0;
    bool cancelled = false;

private:
    QStringList& m_log;
};

class FakeAudioMixer final : public DictationAudioMixer
{
public:
    FakeAudioMixer(QStringList& log, DictationPipeline::MixerOutput output, DictationPipeline::MixerActivity activity);

    void append(QByteArray pcm, RealtimeAudioMixer::Source source) override { appended.append({source, pcm}); }
    QCoro::Task<> finish() override;
    std::optional<std::chrono::nanoseconds> streamOrigin() const override { return origin; }

    // Mixes one chunk as the real mixer would: its activity report, then the chunk.
    void mix(qint64 index, std::optional<RealtimeAudioMixer::Source> dominant, const QByteArray& chunk)
    {
        if (activity)
            activity(index, dominant);
        output(chunk);
    }

    const DictationPipeline::MixerOutput output;
    const DictationPipeline::MixerActivity activity;
    QList<std::pair<RealtimeAudioMixer::Source, QByteArray>> appended;
    ScriptedStep finishStep;
    // The stream's origin as a test sets it; none, as a mixer without a clock.
    std::optional<std::chrono::nanoseconds> origin;

private:
    QStringList& m_log;
};

// Scripted credentials, sessions and mixers; real captures on a fake sound
// server. Everything made is logged in order and kept for the test to inspect.
class FakeDictationPipeline final : public DictationPipeline
{
public:
    QStringList log;
    ScriptedStep mintStep;
    SonioxTemporaryCredential credential {QStringLiteral("temp:key"), QUrl(QStringLiteral("wss://speech.test/ws"))};
    // Applied to every client as it is made, before its start.
    std::function<void(FakeSpeechClient&)> prepareClient;

    FakeMicrophonePermission permission;
    FakeAudioSourceDirectory sources;
    FakeAudioCaptureBackend backend;

    std::vector<std::shared_ptr<FakeSpeechClient>> clients;
    std::vector<std::shared_ptr<FakeAudioMixer>> mixers;

    FakeSpeechClient& client() const { return *clients.back(); }
    // Whether any capture still records.
    bool isCapturing() const;

    // Logged "mint", or "mint <purpose>".
    QCoro::Task<SonioxTemporaryCredential> mintCredential(std::optional<QString> purpose) override;
    std::shared_ptr<DictationSpeechClient> makeSpeechClient(SonioxTemporaryCredential credential,
                                                            RealtimeTranscriptionOptions options,
                                                            SonioxRealtimeClient::Callbacks callbacks) override;
    std::shared_ptr<DictationAudioMixer> makeMixer(MixerOutput output, MixerActivity activity) override;
    std::shared_ptr<SystemAudioCapture> makeSystemAudioCapture(SystemAudioCapture::AudioHandler onAudio) override;
    std::shared_ptr<AudioCapture> makeMicrophoneCapture(AudioCapture::AudioHandler onAudio,
                                                        AudioCapture::LevelHandler onLevel) override;
};
