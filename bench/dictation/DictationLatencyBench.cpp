// What one dictation's pipeline adds to the way of a word, on the test desktop:
//
//   scripts/test-env build/bench/tamso_dictation_latency_bench [samples]
//
// The whole dictation controller runs as in the app: credentials minted over
// HTTPS, the realtime client on "speech-io", the live session typing with XTest
// into the test target app. The loopback services run in this process on a
// thread of their own.
//
// (a) Audio: a chunk handed over on a capture thread (a fake sound server
//     delivering the way libpulse does) until the speech service receives its
//     binary frame; the chunk carries its sequence number. Microphone only, so
//     no mixer waits for a second source.
// (b) Words: the speech service sending a result message (the transport counts
//     against us) until the addition it causes reaches the key synthesizer,
//     whose first act is to send its first XTest key event. Measured twice:
//     with the focused field read over AT-SPI, as in the app, whose round trips
//     wait for the target application's answers; and with no accessibility bus,
//     which leaves our own part.
//
// Prints the median and the 95th percentile of each, in milliseconds.
#include "DesktopPanel.h"
#include "IdleCaretGlow.h"
#include "LoopbackHttpsServer.h"
#include "LoopbackRealtimeServer.h"
#include "LoopbackTls.h"
#include "TargetApp.h"
#include "audio/SpeechIoThread.h"
#include "core/HistoryStore.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "dictation/DictationController.h"
#include "dictation/MusicDucking.h"
#include "dictation/ProductSound.h"
#include "dictation/SonioxDictationPipeline.h"
#include "insertion/InsertionProbe.h"
#include "insertion/ProbeLog.h"
#include "insertion/TargetApplicationTracker.h"
#include "insertion/TextInsertionService.h"
#include "overlay/CaretGlowController.h"
#include "overlay/NotchPanelController.h"
#include "platform/fake/FakeAudioCaptureBackend.h"
#include "platform/fake/FakeAudioSourceDirectory.h"
#include "platform/fake/FakeFocusedElement.h"
#include "platform/fake/FakeHaptics.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeMediaPlayers.h"
#include "platform/fake/FakeMicrophonePermission.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeSoundOutput.h"
#include "platform/fake/InMemoryUserDefaults.h"
#include "platform/linux/atspi/AtspiFocusedElement.h"
#include "platform/linux/desktop/QtClipboard.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/x11/X11AccessibilityTrust.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11KeySynth.h"
#include "platform/linux/x11/X11WindowSystem.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Clocked = std::chrono::steady_clock;

namespace {

QTextStream out(stdout);

// The moment the key synthesizer is asked to type, for each addition.
class TimedKeySynth final : public KeySynth
{
public:
    explicit TimedKeySynth(KeySynth& keys)
        : m_keys(keys)
    {
    }

    std::vector<Clocked::time_point> asked;
    int typed = 0;

    QCoro::Task<bool> typeText(QString text, CancellationToken cancellation) override
    {
        asked.push_back(Clocked::now());
        const bool sent = co_await m_keys.typeText(std::move(text), std::move(cancellation));
        ++typed;
        co_return sent;
    }
    QCoro::Task<bool> postChord(KeyChord chord, CancellationToken cancellation) override
    {
        return m_keys.postChord(chord, std::move(cancellation));
    }

private:
    KeySynth& m_keys;
};

// The focused field over AT-SPI, or, switched off, none known, as without an
// accessibility bus.
class SwitchableFocus final : public FocusedElement
{
public:
    explicit SwitchableFocus(FocusedElement& accessibility)
        : m_accessibility(accessibility)
    {
    }

    bool overAccessibility = true;
    // Time spent waiting for the accessibility bus since the last reset.
    Clocked::duration waited {};

    std::optional<AccessibleElement> focusedElement(qint32 processId) override
    {
        if (!overAccessibility)
            return std::nullopt;
        const auto start = Clocked::now();
        auto element = m_accessibility.focusedElement(processId);
        waited += Clocked::now() - start;
        return element;
    }
    TextSelectionState selectionState(const AccessibleElement& element) override
    {
        if (!overAccessibility)
            return TextSelectionState::unknown;
        const auto start = Clocked::now();
        const TextSelectionState state = m_accessibility.selectionState(element);
        waited += Clocked::now() - start;
        return state;
    }

private:
    FocusedElement& m_accessibility;
};

// A word of lower-case letters for each number, typed as " <word>".
QString wordFor(int number)
{
    QString word;
    do {
        word.prepend(QChar(u'a' + number % 26));
        number /= 26;
    } while (number > 0);
    return u" "_s + word;
}

QString finalToken(const QString& text)
{
    const QJsonObject token {{u"text"_s, text}, {u"is_final"_s, true}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject {{u"tokens"_s, QJsonArray {token}}}).toJson(QJsonDocument::Compact));
}

void report(const char* what, std::vector<double> milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    const std::size_t n = milliseconds.size();
    const double median = n % 2 ? milliseconds[n / 2] : (milliseconds[n / 2 - 1] + milliseconds[n / 2]) / 2;
    const double p95 = milliseconds[std::size_t(std::ceil(0.95 * double(n))) - 1];
    out << what << ": " << n << " samples, median " << QString::number(median, 'f', 3) << " ms, p95 "
        << QString::number(p95, 'f', 3) << " ms, max " << QString::number(milliseconds.back(), 'f', 3) << " ms\n";
    out.flush();
}

double millisecondsBetween(Clocked::time_point from, Clocked::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The loopback services on a thread of their own, so their work is not counted
// as ours and ours does not hold them up.
class Services
{
public:
    Services()
    {
        m_thread.setObjectName(u"loopback services"_s);
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        onThread([this] {
            tokenEndpoint = std::make_unique<LoopbackTokenEndpoint>();
            speech = std::make_unique<LoopbackRealtimeServer>();
            listening = tokenEndpoint->listen() && speech->listen();
        });
    }
    ~Services()
    {
        onThread([this] {
            speech.reset();
            tokenEndpoint.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }

    // Runs `work` on the services' thread and waits for it.
    void onThread(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_anchor, work, Qt::BlockingQueuedConnection);
    }
    void later(std::function<void()> work) { QMetaObject::invokeMethod(&m_anchor, std::move(work)); }

    std::unique_ptr<LoopbackTokenEndpoint> tokenEndpoint;
    std::unique_ptr<LoopbackRealtimeServer> speech;
    bool listening = false;

private:
    QThread m_thread;
    QObject m_anchor;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(20, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    constexpr int warmUp = 50;

    if (!LoopbackTls::shared()) {
        out << "no test certificates: " << LoopbackTls::error() << "\n";
        return 1;
    }
    const std::unique_ptr<X11Display> display = X11Display::open();
    if (!display) {
        out << "no X display: run inside scripts/test-env\n";
        return 1;
    }
    TargetApp target;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    if (!target.start(environment)) {
        out << "the target app did not start\n";
        return 1;
    }
    target.request(u"activate"_s);
    target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); });
    target.request(u"focus"_s, {{u"field"_s, u"line"_s}});

    Services services;
    if (!services.listening) {
        out << "the loopback services did not start\n";
        return 1;
    }

    // The audio's way: the chunk's sequence number, in its first four bytes.
    const int chunks = samples + warmUp;
    std::vector<Clocked::time_point> handedOver(static_cast<std::size_t>(chunks));
    std::vector<Clocked::time_point> received(static_cast<std::size_t>(chunks));
    std::atomic<int> receivedCount = 0;
    services.onThread([&] {
        services.tokenEndpoint->setAnswer(
            {200, QJsonDocument(
                      QJsonObject {{u"api_key"_s, u"temp:bench"_s}, {u"ws_url"_s, services.speech->url().toString()}})
                      .toJson(QJsonDocument::Compact)});
        services.speech->setFrameObserver([&](qsizetype, const RealtimeFrame& frame) {
            if (frame.kind != RealtimeFrame::Binary || frame.payload.size() < 4)
                return;
            quint32 sequence = 0;
            std::memcpy(&sequence, frame.payload.constData(), 4);
            if (sequence < quint32(chunks)) {
                received[sequence] = Clocked::now();
                receivedCount.fetch_add(1, std::memory_order_release);
            }
        });
    });

    QTemporaryDir folder;
    SystemClock clock;
    QtScheduler scheduler;
    InMemoryUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain(secrets);
    FakeLoginItems loginItems;
    SettingsStore settings(defaults, keychain, loginItems, QString(), {});
    settings.setTokenEndpoint(services.tokenEndpoint->endpoint());
    HistoryStore history(folder.filePath(u"history.json"_s), clock, {});
    FakeMediaPlayers players;
    MusicDucking music(players, [] { return MusicBehavior(MusicBehavior::Keep); });
    FakeSoundOutput soundOutput;
    ProductSound sounds(folder.path(), soundOutput);
    FakeHaptics haptics;

    AtspiFocusedElement accessibility;
    SwitchableFocus focus(accessibility);
    X11AccessibilityTrust trust(display.get());
    // Typing needs the accessibility bus on, as it is for a user who allowed it.
    trust.requestAccess();
    if (!TargetApp::waitUntil([&] { return trust.isProcessTrusted(); }, 10s)) {
        out << "accessibility could not be turned on\n";
        return 1;
    }
    X11WindowSystem windows(display.get());
    X11KeySynth x11Keys(display.get(), clock, scheduler);
    TimedKeySynth keys(x11Keys);
    QtClipboard clipboard;
    QtClipboard primarySelection(QClipboard::Selection);
    InsertionProbe probe;
    ProbeLog probeLog(folder.filePath(u"caret-probe.log"_s));
    TextInsertionService insertion(
        {trust, windows, focus, keys, clipboard, primarySelection, scheduler, probe, probeLog});
    TargetApplicationTracker tracker(windows);
    IdleCaretGlow idleGlow(settings, clock, scheduler);
    CaretGlowController& glow = idleGlow.controller;
    DesktopPanel panel(display.get());

    TrustingNetworkAccessManager network(QList {LoopbackTls::shared()->authority});
    SpeechIoThread speechIo;
    FakeMicrophonePermission permission;
    FakeAudioSourceDirectory sources;
    FakeAudioCaptureBackend captureBackend;
    SonioxDictationPipeline pipeline({
        .credentialSources = SpeechCredentialSources {
            .region = [&] { return settings.region(); },
            .storedTokenEndpoint = [&] { return settings.tokenEndpoint(); },
            .accountToken = []() -> QCoro::Task<std::optional<QString>> { co_return u"vdk_bench-account-token"_s; },
            .masterKey = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            .installationIdentifier = []() -> QCoro::Task<QString> {
                co_return u"0b7f1c52-2f4e-4a4b-9a57-3c8c1f4d2e10"_s;
            },
            .markFirstTrialUsed = [] {},
        },
        .configuration = SpeechServiceConfiguration::standard(),
        .network = network,
        .speechIo = speechIo,
        .speechIoScheduler = scheduler,
        .speechIoClock = clock,
        .microphonePermission = permission,
        .audioSources = sources,
        .captureBackend = captureBackend,
    });
    DictationController controller({
        .settings = settings,
        .history = history,
        .music = music,
        .sounds = sounds,
        .haptics = haptics,
        .accessibility = trust,
        .insertion = insertion,
        .tracker = tracker,
        .clipboard = clipboard,
        .caretGlow = glow,
        .pipeline = pipeline,
        .clock = clock,
        .scheduler = scheduler,
        // The real panel: its painting shares the GUI thread with typing.
        .makePanel =
            [&](OverlayModel& model) {
                return panel.make(model, {
                                             .settings = settings,
                                             .sources = sources,
                                             .actions = {},
                                             .windows = windows,
                                             .probe = probe,
                                             .probeLog = probeLog,
                                             .clock = clock,
                                             .scheduler = scheduler,
                                         });
            },
    });

    controller.start();
    if (!TargetApp::waitUntil([&] { return controller.status() == DictationStatus::Listening; }, 20s)) {
        out << "the dictation did not start: " << controller.status().message() << "\n";
        return 1;
    }

    // (a) From the capture thread to the speech service.
    std::thread capture([&] {
        QByteArray chunk(640, '\0');
        for (int sequence = 0; sequence < chunks; ++sequence) {
            const auto sequenceNumber = quint32(sequence);
            std::memcpy(chunk.data(), &sequenceNumber, 4);
            chunk[100] = char(sequence); // a little signal besides
            handedOver[std::size_t(sequence)] = Clocked::now();
            captureBackend.deliver(QString(), chunk);
            std::this_thread::sleep_for(5ms);
        }
    });
    const bool allReceived =
        TargetApp::waitUntil([&] { return receivedCount.load(std::memory_order_acquire) >= chunks; },
                             std::chrono::seconds(30 + chunks / 50));
    capture.join();
    if (!allReceived) {
        out << "the speech service received " << receivedCount.load() << " of " << chunks << " chunks\n";
        return 1;
    }
    std::vector<double> audioLatency;
    for (int sequence = warmUp; sequence < chunks; ++sequence)
        audioLatency.push_back(millisecondsBetween(handedOver[std::size_t(sequence)], received[std::size_t(sequence)]));

    // (b) From the speech service's result to the key synthesizer.
    int word = 0;
    std::vector<double> accessibilityWaits;
    const auto wordLatency = [&]() -> std::optional<std::vector<double>> {
        std::vector<double> latency;
        for (int sample = -warmUp; sample < samples; ++sample, ++word) {
            if (word % 100 == 0) {
                // The field's whole text travels with each of its reports: keep it short.
                target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, QString()}});
            }
            const QString message = finalToken(wordFor(word));
            Clocked::time_point sent;
            std::atomic<bool> isSent = false;
            const std::size_t before = keys.asked.size();
            const int typedBefore = keys.typed;
            focus.waited = {};
            services.later([&, message] {
                sent = Clocked::now();
                services.speech->sendText(message);
                isSent.store(true, std::memory_order_release);
            });
            if (!TargetApp::waitUntil(
                    [&] { return keys.typed > typedBefore && isSent.load(std::memory_order_acquire); }, 10s)) {
                out << "word " << word << " was not typed\n";
                return std::nullopt;
            }
            if (sample >= 0 && keys.asked.size() > before) {
                latency.push_back(millisecondsBetween(sent, keys.asked[before]));
                if (focus.overAccessibility)
                    accessibilityWaits.push_back(std::chrono::duration<double, std::milli>(focus.waited).count());
            }
        }
        return latency;
    };
    const std::optional<std::vector<double>> overAccessibility = wordLatency();
    focus.overAccessibility = false;
    const std::optional<std::vector<double>> withoutAccessibility = overAccessibility ? wordLatency() : std::nullopt;
    if (!withoutAccessibility)
        return 1;
    controller.cancel();
    // The observer's records go before the services do.
    services.onThread([&] { services.speech->setFrameObserver({}); });

    out << "Dictation pipeline latency\n";
    report("(a) capture thread -> speech service frame", audioLatency);
    report("(b) result message -> key synthesizer, focused field over AT-SPI", *overAccessibility);
    report("    of which waiting for AT-SPI answers", accessibilityWaits);
    report("(b) result message -> key synthesizer, no accessibility bus", *withoutAccessibility);
    return 0;
}
