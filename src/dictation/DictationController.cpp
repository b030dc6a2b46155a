#include "dictation/DictationController.h"

#include "audio/AudioCapture.h"
#include "audio/SystemAudioCapture.h"
#include "core/HistoryEntry.h"
#include "core/HistoryStore.h"
#include "core/ReferenceDate.h"
#include "core/SettingsStore.h"
#include "dictation/DictationAudioMixer.h"
#include "dictation/DictationPipeline.h"
#include "dictation/DictationSpeechClient.h"
#include "dictation/DictationTexts.h"
#include "dictation/MusicDucking.h"
#include "dictation/ProductSound.h"
#include "insertion/InteractiveLiveInsertionSession.h"
#include "insertion/TargetApplicationTracker.h"
#include "insertion/TextInsertionError.h"
#include "insertion/TextInsertionService.h"
#include "insertion/TypeableText.h"
#include "overlay/CaretGlowController.h"
#include "overlay/NotchPanelController.h"
#include "platform/AccessibilityTrust.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"
#include "platform/StepFailure.h"
#include "platform/TamsoError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The separator of the final and the live text in the signature of an update.
constexpr QChar signatureSeparator(0x0001);

bool offersMicrophoneSwitch(const QString& message)
{
    const QString lowered = message.toLower();
    return std::any_of(DictationTexts::microphoneSwitchWords.begin(), DictationTexts::microphoneSwitchWords.end(),
                       [&](QStringView word) { return lowered.contains(word); });
}

// Maximal runs of characters that are neither white space nor line breaks; a
// note's "•" counts as one.
qint64 wordCount(const QString& text)
{
    qint64 words = 0;
    bool inWord = false;
    for (const QChar character : text) {
        const bool space = character.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

} // namespace

DictationController::DictationController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_settings(dependencies.settings)
    , m_history(dependencies.history)
    , m_music(dependencies.music)
    , m_sounds(dependencies.sounds)
    , m_haptics(dependencies.haptics)
    , m_accessibility(dependencies.accessibility)
    , m_insertion(dependencies.insertion)
    , m_tracker(dependencies.tracker)
    , m_clipboard(dependencies.clipboard)
    , m_caretGlow(dependencies.caretGlow)
    , m_pipeline(dependencies.pipeline)
    , m_clock(dependencies.clock)
    , m_scheduler(dependencies.scheduler)
    , m_makePanel(std::move(dependencies.makePanel))
    , m_overlay(dependencies.clock)
{
}

DictationController::~DictationController()
{
    releaseAudioAndConnection();
    if (m_liveInsertionSession)
        m_liveInsertionSession->cancel();
    if (m_stopSession)
        m_stopSession->cancel();
    m_stopCancellation.cancel();
}

NotchPanelController& DictationController::panel()
{
    if (!m_panel)
        m_panel = m_makePanel(m_overlay);
    return *m_panel;
}

void DictationController::setStatus(const DictationStatus& status)
{
    m_status = status;
    emit statusChanged();
    m_overlay.setStatus(status);
}

void DictationController::setTrialTranscript(const QString& text)
{
    m_trialTranscript = text;
    emit trialTranscriptChanged();
}

void DictationController::setOnboardingTrial(bool trial)
{
    m_isOnboardingTrial = trial;
    emit isOnboardingTrialChanged();
}

QCoro::Task<> DictationController::toggle()
{
    if (m_status.isActive())
        co_await stop();
    else
        co_await start();
}

bool DictationController::isCurrentStart(quint64 generation) const
{
    return generation == m_generation && m_status.kind() == DictationStatus::Preparing;
}

QCoro::Task<> DictationController::start()
{
    // A stop still delivering owns the transcript: a new dictation would close it.
    if (m_status.isActive() || m_stopGeneration)
        co_return;

    const bool trial = m_isOnboardingTrial;
    const bool systemAudio = !trial && m_settings.captureSystemAudio();
    const bool speakerSeparation = !trial && m_settings.speakerDiarization();
    const quint64 generation = ++m_generation;

    setStatus(DictationStatus::Preparing);
    m_durableTranscript = DurableTranscriptBuffer();
    m_overlay.setFinalText(QString());
    m_overlay.setPartialText(QString());
    m_overlay.setAudioLevel(0);
    m_overlay.setModeTitle(
        (systemAudio || speakerSeparation ? DictationTexts::meetingTitle : DictationTexts::dictationTitle).toString());
    m_overlay.setShowSwitchMic(false);
    m_liveInsertionSession.reset();
    m_music.dictationStarted();
    panel().show();
    m_haptics.perform(Haptics::Pattern::alignment);

    if (m_settings.autoInsert() && !trial) {
        if (!m_accessibility.isProcessTrusted()) {
            fail(TextInsertionError(TextInsertionError::accessibilityMissing).description());
            co_return;
        }
        if (m_settings.mode() == DictationMode::Clean) {
            m_liveInsertionSession =
                std::make_shared<InteractiveLiveInsertionSession>(m_insertion, m_tracker, m_scheduler);
        }
    }
    m_sounds.playFile(ProductSound::startRecording);

    const QPointer<DictationController> self(this);
    std::optional<SonioxTemporaryCredential> credential;
    std::optional<QString> failure;
    try {
        credential = co_await m_pipeline.mintCredential(std::nullopt);
    } catch (...) {
        failure = descriptionOf(std::current_exception());
    }
    if (!self || !isCurrentStart(generation))
        co_return;
    if (failure) {
        fail(*failure);
        co_return;
    }

    const QString languageCode = m_settings.preferredLanguageCode();
    const RealtimeTranscriptionOptions options {
        .languageCode = languageCode.isEmpty() ? std::nullopt : std::optional(languageCode),
        .languageLock = m_settings.languageLock(),
        .speakerDiarization = speakerSeparation,
    };
    const std::shared_ptr<DictationSpeechClient> client =
        m_pipeline.makeSpeechClient(*credential, options, clientCallbacks(generation));
    m_speechClient = client;
    failure = co_await failureOf(client->start());
    if (!self)
        co_return;
    if (!isCurrentStart(generation)) {
        abandonStart(generation, client, nullptr, nullptr);
        co_return;
    }
    if (failure) {
        fail(*failure);
        co_return;
    }

    // The connection is open before any audio is captured, and system audio
    // starts before the microphone.
    std::shared_ptr<DictationAudioMixer> mixer;
    std::shared_ptr<SystemAudioCapture> systemCapture;
    if (systemAudio) {
        mixer = m_pipeline.makeMixer([client](const QByteArray& chunk) { client->sendAudio(chunk); }, {});
        m_audioMixer = mixer;
        systemCapture = m_pipeline.makeSystemAudioCapture(
            [mixer](QByteArray pcm) { mixer->append(std::move(pcm), RealtimeAudioMixer::Source::system); });
        m_systemAudioCapture = systemCapture;
        failure = co_await failureOf(systemCapture->start());
        if (!self)
            co_return;
        if (!isCurrentStart(generation)) {
            abandonStart(generation, client, systemCapture, nullptr);
            co_return;
        }
        if (failure) {
            fail(*failure);
            co_return;
        }
    }

    // Audio goes from the capture's thread straight to the mixer or the client.
    AudioCapture::AudioHandler onAudio;
    if (mixer)
        onAudio = [mixer](QByteArray pcm) {
            mixer->append(std::move(pcm), RealtimeAudioMixer::Source::microphone);
        };
    else
        onAudio = [client](QByteArray pcm) {
            client->sendAudio(pcm);
        };
    const std::shared_ptr<AudioCapture> microphone =
        m_pipeline.makeMicrophoneCapture(std::move(onAudio), levelHandler(generation));
    m_audioCapture = microphone;
    // A microphone unplugged mid-dictation ends it, with the offer of another.
    connect(microphone.get(), &AudioCapture::interrupted, this, [this, generation](const QString& description) {
        if (m_generation == generation && m_status.isActive())
            fail(description);
    });
    failure = co_await failureOf(microphone->start(m_settings.preferredInputUID()));
    if (!self)
        co_return;
    if (!isCurrentStart(generation)) {
        abandonStart(generation, client, systemCapture, microphone);
        co_return;
    }
    if (failure) {
        fail(*failure);
        co_return;
    }

    setStatus(DictationStatus::Listening);
    m_sessionStartedAt = m_clock.monotonic();
    m_haptics.perform(Haptics::Pattern::levelChange);
    if (!trial)
        m_caretGlow.start();
}

void DictationController::abandonStart(quint64 generation, const std::shared_ptr<DictationSpeechClient>& client,
                                       const std::shared_ptr<SystemAudioCapture>& systemAudio,
                                       const std::shared_ptr<AudioCapture>& microphone)
{
    // Whatever ended the dictation has taken these over already; letting go
    // twice is harmless. Only a stop of this dictation still drains the client
    // and closes it itself.
    if (microphone)
        microphone->stop();
    if (systemAudio)
        systemAudio->stop();
    if (client && m_stopGeneration != generation)
        client->cancel();
}

SonioxRealtimeClient::Callbacks DictationController::clientCallbacks(quint64 generation)
{
    const QPointer<DictationController> self(this);
    return SonioxRealtimeClient::Callbacks {
        .onUpdate =
            [self, generation](const QString& finalText, const QString& liveText) {
                onGuiThread([self, generation, finalText, liveText] {
                    if (self && self->m_generation == generation)
                        self->handleTranscript(finalText, liveText);
                });
            },
        .onError =
            [self, generation](const QString& message) {
                onGuiThread([self, generation, message] {
                    if (self && self->m_generation == generation)
                        self->fail(message);
                });
            },
        .onFinalTokens = {},
    };
}

std::function<void(double)> DictationController::levelHandler(quint64 generation)
{
    const QPointer<DictationController> self(this);
    return [self, generation](double level) {
        onGuiThread([self, generation, level] {
            if (self && self->m_generation == generation)
                self->showLevel(level);
        });
    };
}

void DictationController::showLevel(double level)
{
    // A rise shows at once; a fall decays from one report to the next.
    m_overlay.setAudioLevel(std::max(level, levelDecay * m_overlay.audioLevel()));
}

void DictationController::handleTranscript(const QString& finalText, const QString& liveText)
{
    const QString signature = finalText + signatureSeparator + liveText;
    if (signature != m_lastSpokenSignature) {
        m_lastSpokenSignature = signature;
        m_caretGlow.setLastSpoke(m_clock.now());
        m_caretGlow.setHasSpoken(true);
    }

    const DurableTranscriptSnapshot snapshot = m_durableTranscript.update(finalText, liveText);
    m_overlay.setFinalText(snapshot.committedText);
    m_overlay.setPartialText(snapshot.mutableText);

    if (m_isOnboardingTrial) {
        setTrialTranscript(snapshot.committedText + snapshot.mutableText);
        return;
    }
    // Read at every update: a change of mode or of automatic insertion takes effect at once.
    if (m_settings.mode() == DictationMode::Clean && m_settings.autoInsert() && m_liveInsertionSession
        && !m_liveInsertionSession->hasInsertionError()) {
        m_liveInsertionSession->update(snapshot.committedText);
    }
}

void DictationController::releaseAudioAndConnection()
{
    // Once a capture's stop() returns it hands over nothing more, so the mixer
    // and the client can go; they are deleted on their own thread.
    if (const auto microphone = std::exchange(m_audioCapture, nullptr))
        microphone->stop();
    if (const auto systemAudio = std::exchange(m_systemAudioCapture, nullptr))
        systemAudio->stop();
    // The connection closes next, so what the mixer still holds has nowhere to go.
    m_audioMixer.reset();
    if (const auto client = std::exchange(m_speechClient, nullptr))
        client->cancel();
}

void DictationController::fail(const QString& message)
{
    // A further report of the same dictation's failure keeps saying so.
    if (keepSpokenText())
        m_keptGeneration = m_generation;
    const bool kept = m_keptGeneration == m_generation;
    m_music.dictationEnded();
    releaseAudioAndConnection();
    if (const auto session = std::exchange(m_liveInsertionSession, nullptr))
        session->cancel();
    setOnboardingTrial(false);

    const QString shown = kept ? DictationTexts::copiedPrefix.toString() + message : message;
    const bool offer = offersMicrophoneSwitch(shown);
    m_overlay.setShowSwitchMic(offer);
    setStatus(DictationStatus::failed(shown));
    m_haptics.perform(Haptics::Pattern::generic);
    // The panel grows for the offer, which stays until the user acts on it.
    panel().show();
    if (!offer) {
        panel().hide(failureHide);
        reset(failureReset);
    }
}

bool DictationController::keepSpokenText()
{
    // Only a dictation that still runs has words to lose; a stop under way
    // delivers them itself.
    if (!m_status.isActive() || m_stopGeneration)
        return false;
    const QString finalText =
        m_settings.mode().process(m_durableTranscript.committedText() + m_durableTranscript.mutableText());
    if (finalText.trimmed().isEmpty())
        return false;
    // Whatever the clipboard holds: the text must not be lost.
    m_clipboard.writeText(typeableText(finalText));
    if (!m_isOnboardingTrial)
        keepInHistory(finalText);
    return true;
}

void DictationController::reset(Duration after)
{
    std::erase_if(m_resets, [](const auto& task) { return !task->isActive(); });
    m_resets.push_back(m_scheduler.singleShot(after, [this] {
        // A dictation that started meanwhile keeps its panel.
        if (m_status.isActive())
            return;
        m_overlay.setFinalText(QString());
        m_overlay.setPartialText(QString());
        m_overlay.setAudioLevel(0);
        m_overlay.setShowSwitchMic(false);
        setStatus(DictationStatus::Idle);
    }));
}

QCoro::Task<> DictationController::stop()
{
    if (!m_status.isActive() || m_stopGeneration)
        co_return;

    const quint64 generation = m_generation;
    m_stopGeneration = generation;
    m_stopCancellation = CancellationToken();
    // The stop delivers through the session of its own dictation, even when a
    // failure during the drain has dropped it: it knows what was typed already.
    m_stopSession = m_liveInsertionSession;
    const bool trial = m_isOnboardingTrial;
    const QPointer<DictationController> self(this);
    // A cancel ends the stop and clears these itself; a later stop may own them by then.
    const auto ended = qScopeGuard([&] {
        if (self && m_stopGeneration == generation) {
            m_stopGeneration.reset();
            m_stopSession.reset();
        }
    });
    const auto stillCurrent = [&] {
        return self && m_generation == generation;
    };

    setStatus(DictationStatus::Finishing);
    if (const auto microphone = std::exchange(m_audioCapture, nullptr))
        microphone->stop();
    if (const auto systemAudio = std::exchange(m_systemAudioCapture, nullptr))
        systemAudio->stop();
    if (const auto mixer = m_audioMixer) {
        // The last mixed audio still goes to the client.
        co_await mixer->finish();
        if (!stillCurrent())
            co_return;
        if (m_audioMixer == mixer)
            m_audioMixer.reset();
    }
    m_overlay.setAudioLevel(0);
    if (const auto client = m_speechClient) {
        // The last results arrive meanwhile, through handleTranscript.
        co_await client->finish();
        // Closes also a session the service finished before the drain began.
        client->cancel();
        if (!stillCurrent())
            co_return;
        if (m_speechClient == client)
            m_speechClient.reset();
    }
    m_music.dictationEnded();

    const QString rawText = m_durableTranscript.close();
    m_overlay.setFinalText(rawText);
    m_overlay.setPartialText(QString());
    const QString finalText = m_settings.mode().process(rawText);
    if (finalText.trimmed().isEmpty()) {
        m_sounds.playErrorTone();
        fail(DictationTexts::noAudio.toString());
        co_return;
    }

    const double seconds =
        m_sessionStartedAt ? std::chrono::duration<double>(m_clock.monotonic() - *m_sessionStartedAt).count() : 0;
    m_sessionStartedAt.reset();
    m_settings.recordUsage(wordCount(finalText), seconds);

    if (trial) {
        endTrial(finalText);
        co_return;
    }
    keepInHistory(finalText);
    co_await deliver(finalText, generation);
}

void DictationController::keepInHistory(const QString& finalText)
{
    if (!m_settings.historyEnabled())
        return;
    const QString languageCode = m_settings.preferredLanguageCode();
    m_history.add(HistoryEntry {
        .id = QUuid::createUuid(),
        .createdAt = ReferenceDate::secondsTo(m_clock.now()),
        .text = finalText,
        .mode = m_settings.mode() == DictationMode::Note ? u"note"_s : u"clean"_s,
        .languageCode = languageCode.isEmpty() ? std::nullopt : std::optional(languageCode),
        .includedSystemAudio = m_settings.captureSystemAudio(),
        .usedSpeakerDiarization = m_settings.speakerDiarization(),
        .speakerNames = std::nullopt,
    });
}

QCoro::Task<> DictationController::deliver(QString finalText, quint64 generation)
{
    if (!m_settings.autoInsert()) {
        endDelivered(finalText);
        co_return;
    }

    const QPointer<DictationController> self(this);
    // Held by the stop alone: a cancel drops it, which ends its typing, since
    // its own cancel() would only stop the typing under way.
    InteractiveLiveInsertionSession* const session = m_stopSession.get();
    std::exception_ptr failure;
    try {
        if (m_settings.mode() == DictationMode::Clean && session) {
            // Types only what the session has not typed yet.
            co_await session->finish(finalText);
        } else {
            co_await m_insertion.insert(finalText, m_tracker.currentTargetProcessID(), m_stopCancellation);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_generation != generation)
        co_return;
    if (failure)
        endFailedInsertion(finalText, descriptionOf(failure));
    else
        endDelivered(finalText);
}

void DictationController::endDelivered(const QString& finalText)
{
    copyToPasteboard(finalText);
    m_caretGlow.stop();
    setStatus(DictationStatus::Idle);
    m_haptics.perform(Haptics::Pattern::alignment);
    m_sounds.playFile(ProductSound::endRecording);
    panel().hide(Duration::zero());
    reset(deliveredReset);
}

void DictationController::endTrial(const QString& finalText)
{
    copyToPasteboard(finalText);
    setTrialTranscript(finalText);
    setOnboardingTrial(false);
    m_caretGlow.stop();
    setStatus(DictationStatus::Idle);
    m_haptics.perform(Haptics::Pattern::alignment);
    m_sounds.playFile(ProductSound::endRecording);
    panel().hide(Duration::zero());
}

void DictationController::endFailedInsertion(const QString& finalText, const QString& reason)
{
    // Whatever the clipboard holds, and even while a paste owns it: the text must not be lost.
    m_clipboard.writeText(typeableText(finalText));
    setStatus(DictationStatus::failed(DictationTexts::copiedPrefix.toString() + reason));
    m_haptics.perform(Haptics::Pattern::generic);
    panel().hide(insertionFailedHide);
    reset(insertionFailedReset);
}

void DictationController::cancel()
{
    ++m_generation;
    m_stopGeneration.reset();
    m_stopCancellation.cancel();
    releaseAudioAndConnection();
    if (const auto session = std::exchange(m_liveInsertionSession, nullptr))
        session->cancel();
    if (const auto session = std::exchange(m_stopSession, nullptr))
        session->cancel();
    setOnboardingTrial(false);
    m_music.dictationEnded();
    m_caretGlow.stop();
    setStatus(DictationStatus::Idle);
    panel().hide(Duration::zero());
    reset(cancelReset);
}

QCoro::Task<> DictationController::startOnboardingTrial()
{
    if (m_status.isActive() || m_stopGeneration)
        co_return;
    setOnboardingTrial(true);
    setTrialTranscript(QString());
    co_await start();
}

QCoro::Task<> DictationController::stopOnboardingTrial()
{
    if (m_isOnboardingTrial)
        co_await stop();
}

QCoro::Task<> DictationController::retryWithSelectedMicrophone()
{
    // The panel offers it only after a failure; a running dictation is not thrown away.
    if (m_status.isActive() || m_stopGeneration)
        co_return;
    m_overlay.setShowSwitchMic(false);
    m_caretGlow.stop();
    setStatus(DictationStatus::Idle);
    co_await start();
}

void DictationController::dismissOverlay()
{
    m_overlay.setShowSwitchMic(false);
    panel().hide(Duration::zero());
    reset(dismissReset);
}

bool DictationController::copyCurrentTranscript()
{
    return copyToPasteboard(m_durableTranscript.committedText() + m_durableTranscript.mutableText());
}

bool DictationController::copyToPasteboard(const QString& transcript)
{
    // What the user pastes from here must not act in a terminal either.
    const QString text = typeableText(transcript);
    // A paste owns the clipboard until it has put the user's contents back.
    if (text.isEmpty() || m_insertion.isKeyboardPasteInFlight())
        return false;
    if (m_clipboard.text() == text)
        return true;
    return m_clipboard.writeText(text);
}
