/*
 * Stands in for the speech service and mixer behind a dictation, while the audio captures are the
 * real classes on a fake backend. Requests go into a shared log, and the clients and mixers made
 * are kept for the test to reach. ScriptedStep controls the asynchronous points: minting, starting
 * and finishing can each be held, released or made to fail.
 */
#include "FakeDictationPipeline.h"

#include "audio/AudioDeviceCatalog.h"
#include "platform/TamsoError.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

// The error is read after the wait, so one set while the step is held is still thrown on release.
// A step neither held nor given an error just completes.
QCoro::Task<> ScriptedStep::run()
{
    if (held)
        co_await Wait {this};
    if (error)
        throw TamsoError(*error);
}

void ScriptedStep::release()
{
    held = false;
    // The list is emptied as it is taken, so a second release() cannot resume the same coroutine
    // again.
    for (const std::coroutine_handle<> waiting : std::exchange(m_waiting, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

FakeSpeechClient::FakeSpeechClient(QStringList& log, RealtimeTranscriptionOptions options,
                                   SonioxRealtimeClient::Callbacks callbacks)
    : options(std::move(options))
    , callbacks(std::move(callbacks))
    , m_log(log)
{
}

QCoro::Task<> FakeSpeechClient::start()
{
    m_log.append(u"client start"_s);
    return startStep.run();
}

QCoro::Task<> FakeSpeechClient::finish()
{
    m_log.append(u"client finish"_s);
    ++finishCalls;
    return finishStep.run();
}

void FakeSpeechClient::cancel()
{
    m_log.append(u"client cancel"_s);
    cancelled = true;
    // A connection under way fails with the connection. A drain the test holds
    // stays held: the test decides when it ends.
    if (startStep.isWaiting()) {
        // Set before the release, so the waiting start() throws it as a TamsoError once events
        // run. A client not waiting in start() gets only the log line and the flag.
        startStep.error = u"The speech connection was interrupted."_s;
        startStep.release();
    }
}

FakeAudioMixer::FakeAudioMixer(QStringList& log, DictationPipeline::MixerOutput output,
                               DictationPipeline::MixerActivity activity)
    : output(std::move(output))
    , activity(std::move(activity))
    , m_log(log)
{
}

QCoro::Task<> FakeAudioMixer::finish()
{
    m_log.append(u"mixer finish"_s);
    return finishStep.run();
}

bool FakeDictationPipeline::isCapturing() const
{
    // Asks the backend that both kinds of capture share; either one running is enough.
    return backend.running(QString()) > 0 || backend.running(FakeAudioCaptureBackend::output) > 0;
}

QCoro::Task<SonioxTemporaryCredential> FakeDictationPipeline::mintCredential(std::optional<QString> purpose)
{
    // Noted before the wait, so a held mint already shows in the log. The credential is read after
    // it and can still be changed meanwhile.
    log.append(purpose ? u"mint "_s + *purpose : u"mint"_s);
    co_await mintStep.run();
    co_return credential;
}

std::shared_ptr<DictationSpeechClient>
FakeDictationPipeline::makeSpeechClient(SonioxTemporaryCredential madeWith, RealtimeTranscriptionOptions options,
                                        SonioxRealtimeClient::Callbacks callbacks)
{
    log.append(u"client with "_s + madeWith.apiKey);
    clients.push_back(std::make_shared<FakeSpeechClient>(log, std::move(options), std::move(callbacks)));
    // Runs before the caller has the client, the moment to hold or fail its startStep ahead of
    // start().
    if (prepareClient)
        prepareClient(*clients.back());
    return clients.back();
}

std::shared_ptr<DictationAudioMixer> FakeDictationPipeline::makeMixer(MixerOutput output, MixerActivity activity)
{
    log.append(u"mixer"_s);
    mixers.push_back(std::make_shared<FakeAudioMixer>(log, std::move(output), std::move(activity)));
    return mixers.back();
}

std::shared_ptr<SystemAudioCapture>
FakeDictationPipeline::makeSystemAudioCapture(SystemAudioCapture::AudioHandler onAudio)
{
    log.append(u"system audio"_s);
    return std::make_shared<SystemAudioCapture>(backend, std::move(onAudio));
}

std::shared_ptr<AudioCapture> FakeDictationPipeline::makeMicrophoneCapture(AudioCapture::AudioHandler onAudio,
                                                                           AudioCapture::LevelHandler onLevel)
{
    log.append(u"microphone"_s);
    return std::make_shared<AudioCapture>(permission, AudioDeviceCatalog(sources), backend, std::move(onAudio),
                                          std::move(onLevel));
}
