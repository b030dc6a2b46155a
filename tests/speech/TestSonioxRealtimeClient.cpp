#include "LoopbackProxy.h"
#include "LoopbackRealtimeServer.h"
#include "TestMain.h"
#include "platform/NetworkError.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "speech/CredentialError.h"
#include "speech/SonioxRealtimeClient.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Tokens = QList<SonioxResult::Token>;

namespace {

const QString apiKey = u"temp:abc123"_s;

} // namespace
using Update = QPair<QString, QString>;

// Sessions against a loopback realtime server. Most run the client on the test
// thread with virtual time for its deadlines; one runs it on a real
// "speech-io" thread as the app does.
class TestSonioxRealtimeClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sessionOnSpeechIoThread_data();
    void sessionOnSpeechIoThread();
    void droppedAudio_data();
    void droppedAudio();
    void results_data();
    void results();
    void finalTokensKeepTheirDetails();
    void faults_data();
    void faults();
    void cancelWhileReceivingReportsNothing();
    void failedStart_data();
    void failedStart();
    void connectionTimesOut();
    void drainEndsAtTheDeadline();
    void drainEndsWhenTheServiceFinishes();
    void unaskedFinishedIsALostSession_data();
    void unaskedFinishedIsALostSession();
    void configurationNamesTheModel();
    void refusedHandshakeReadsTheServiceReason_data();
    void refusedHandshakeReadsTheServiceReason();
    void keyUnfitForAHeaderOpensNothing();
    void serviceCloseIsReported_data();
    void serviceCloseIsReported();
    void oversizedMessagesEndTheSession_data();
    void oversizedMessagesEndTheSession();
    void sessionGoesThroughTheSystemProxy();
    void secureSocketTakesTheHttpsProxy();

private:
    SonioxRealtimeClient::Callbacks recordingCallbacks();
    // A client on this thread, on virtual time, connected to the loopback server.
    std::unique_ptr<SonioxRealtimeClient> makeClient(RealtimeTranscriptionOptions options = {},
                                                     std::optional<QUrl> url = std::nullopt,
                                                     const QString& key = apiKey);
    bool startClient(SonioxRealtimeClient& client);
    bool waitForFrames(int count);
    bool waitForClose();
    // Gives stray frames and callbacks their chance to arrive.
    void settle();

    std::unique_ptr<LoopbackRealtimeServer> m_server;
    std::unique_ptr<VirtualClock> m_clock;
    QList<Update> m_updates;
    QStringList m_errors;
    QList<QStringList> m_finalTokenTexts;
    Tokens m_finalTokens;
};

namespace {

constexpr int timeout = 10000;

bool waitFor(const QFuture<void>& future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeout);
}

// The error a finished future holds, if any.
std::optional<QString> failureOf(QFuture<void> future)
{
    try {
        future.waitForFinished();
    } catch (const TamsoError& error) {
        return error.description();
    }
    return std::nullopt;
}

QStringList textsOf(const Tokens& tokens)
{
    QStringList texts;
    for (const SonioxResult::Token& token : tokens)
        texts.append(token.text.value_or(QString()));
    return texts;
}

QByteArray randomAudio(int bytes)
{
    QByteArray audio(bytes, Qt::Uninitialized);
    for (char& byte : audio)
        byte = char(QRandomGenerator::global()->bounded(256));
    return audio;
}

} // namespace

void TestSonioxRealtimeClient::init()
{
    m_server = std::make_unique<LoopbackRealtimeServer>();
    QVERIFY(m_server->listen());
    m_clock = std::make_unique<VirtualClock>();
    m_updates.clear();
    m_errors.clear();
    m_finalTokenTexts.clear();
    m_finalTokens.clear();
}

void TestSonioxRealtimeClient::cleanup()
{
    m_server.reset();
    m_clock.reset();
}

SonioxRealtimeClient::Callbacks TestSonioxRealtimeClient::recordingCallbacks()
{
    return SonioxRealtimeClient::Callbacks {
        .onUpdate =
            [this](const QString& finalText, const QString& liveText) {
                m_updates.append({finalText, liveText});
            },
        .onError = [this](const QString& message) { m_errors.append(message); },
        .onFinalTokens =
            [this](const Tokens& tokens) {
                m_finalTokenTexts.append(textsOf(tokens));
                m_finalTokens += tokens;
            },
    };
}

std::unique_ptr<SonioxRealtimeClient> TestSonioxRealtimeClient::makeClient(RealtimeTranscriptionOptions options,
                                                                           std::optional<QUrl> url, const QString& key)
{
    return std::make_unique<SonioxRealtimeClient>(SonioxTemporaryCredential {key, url.value_or(m_server->url())},
                                                  std::move(options), recordingCallbacks(), *m_clock);
}

bool TestSonioxRealtimeClient::startClient(SonioxRealtimeClient& client)
{
    const QFuture<void> started = client.start();
    if (!waitFor(started))
        return false;
    const auto failure = failureOf(started);
    if (failure)
        qWarning("start failed: %s", qPrintable(*failure));
    return !failure;
}

bool TestSonioxRealtimeClient::waitForFrames(int count)
{
    return QTest::qWaitFor([&] { return m_server->latest() && m_server->latest()->frames.size() >= count; }, timeout);
}

bool TestSonioxRealtimeClient::waitForClose()
{
    return QTest::qWaitFor([&] { return m_server->latest() && m_server->latest()->disconnected; }, timeout);
}

void TestSonioxRealtimeClient::settle()
{
    QTest::qWait(50);
}

void TestSonioxRealtimeClient::sessionOnSpeechIoThread_data()
{
    QTest::addColumn<RealtimeTranscriptionOptions>("options");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("finalText");

    QTest::newRow("German, locked, one speaker")
        << RealtimeTranscriptionOptions {u"de"_s, true, false}
        << uR"({"tokens":[{"text":"Hallo","is_final":true},{"text":" Welt","is_final":true}],"finished":true})"_s
        << u"Hallo Welt"_s;
    QTest::newRow("no language, speakers separated")
        << RealtimeTranscriptionOptions {u""_s, true, true}
        << uR"({"tokens":[{"text":"Hi","is_final":true,"speaker":"1"},{"text":" Yes","is_final":true,"speaker":"2"}],"finished":true})"_s
        << u"Speaker 1:Hi\nSpeaker 2: Yes"_s;
    QTest::newRow("detected language, unlocked")
        << RealtimeTranscriptionOptions {std::nullopt, false, false}
        << uR"({"tokens":[{"text":"Ok","is_final":true}],"finished":true})"_s << u"Ok"_s;
}

void TestSonioxRealtimeClient::sessionOnSpeechIoThread()
{
    QFETCH(RealtimeTranscriptionOptions, options);
    QFETCH(QString, answer);
    QFETCH(QString, finalText);

    QThread speechIo;
    speechIo.setObjectName(u"speech-io"_s);
    speechIo.start();
    QtScheduler scheduler;
    QList<QThread*> callbackThreads;
    auto* client =
        new SonioxRealtimeClient(SonioxTemporaryCredential {apiKey, m_server->url()}, options,
                                 SonioxRealtimeClient::Callbacks {
                                     .onUpdate =
                                         [&, this](const QString& finalText, const QString& liveText) {
                                             callbackThreads.append(QThread::currentThread());
                                             QMetaObject::invokeMethod(
                                                 this,
                                                 [=, this] {
                                                     m_updates.append({finalText, liveText});
                                                 },
                                                 Qt::QueuedConnection);
                                         },
                                     .onError =
                                         [this](const QString& message) {
                                             QMetaObject::invokeMethod(
                                                 this, [=, this] { m_errors.append(message); }, Qt::QueuedConnection);
                                         },
                                     .onFinalTokens = {},
                                 },
                                 scheduler);
    client->moveToThread(&speechIo);
    const auto stopThread = qScopeGuard([&] {
        client->deleteLater();
        speechIo.quit();
        speechIo.wait();
    });
    m_server->answer(LoopbackRealtimeServer::Moment::EndOfAudio, {answer});

    const QList<QByteArray> audio {randomAudio(640), randomAudio(1), randomAudio(3200), randomAudio(640)};
    client->sendAudio(randomAudio(320)); // before the start: dropped
    QVERIFY(waitFor(client->start()));
    for (const QByteArray& chunk : audio)
        client->sendAudio(chunk);
    const QFuture<void> finished = client->finish();
    client->sendAudio(randomAudio(320)); // after the end of audio: dropped
    QVERIFY(waitFor(finished));
    QVERIFY(!failureOf(finished));
    client->cancel();
    QVERIFY(waitForClose());
    settle();

    const RealtimeConnection& connection = *m_server->latest();
    QVERIFY2(LoopbackRealtimeServer::violations(connection, apiKey, options).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, apiKey, options).join(u'\n')));
    QCOMPARE(connection.binaryPayloads(), audio);
    QCOMPARE(connection.countOf(RealtimeFrame::Text), 2); // configuration, end of audio
    QCOMPARE(connection.countOf(RealtimeFrame::Close), 1);
    QCOMPARE(connection.frames.constLast().kind, RealtimeFrame::Close);
    QCOMPARE(m_updates, QList<Update> {Update(finalText, QString())});
    QCOMPARE(callbackThreads, QList<QThread*> {&speechIo});
    QCOMPARE(m_errors, QStringList());
}

void TestSonioxRealtimeClient::droppedAudio_data()
{
    QTest::addColumn<QString>("moment");

    QTest::newRow("before start") << u"before start"_s;
    QTest::newRow("after the end of audio") << u"after the end of audio"_s;
    QTest::newRow("after the service finished") << u"after the service finished"_s;
    QTest::newRow("after cancel") << u"after cancel"_s;
}

void TestSonioxRealtimeClient::droppedAudio()
{
    QFETCH(QString, moment);
    const RealtimeTranscriptionOptions options {u"en"_s, false, false};
    const auto client = makeClient(options);
    const QByteArray chunk = randomAudio(640);

    if (moment == "before start"_L1) {
        client->sendAudio(chunk);
        QVERIFY(startClient(*client));
        settle();
    } else if (moment == "after the end of audio"_L1) {
        QVERIFY(startClient(*client));
        const QFuture<void> finished = client->finish();
        QVERIFY(waitForFrames(2));
        client->sendAudio(chunk);
        settle();
        m_clock->advance(3s);
        QVERIFY(waitFor(finished));
    } else if (moment == "after the service finished"_L1) {
        m_server->answer(LoopbackRealtimeServer::Moment::Configuration, {uR"({"finished":true})"_s});
        QVERIFY(startClient(*client));
        QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), 1, timeout);
        client->sendAudio(chunk);
        settle();
    } else {
        QVERIFY(startClient(*client));
        client->cancel();
        client->sendAudio(chunk);
        QVERIFY(waitForClose());
    }
    client->cancel();
    QVERIFY(waitForClose());
    settle();

    const RealtimeConnection& connection = *m_server->latest();
    QCOMPARE(connection.countOf(RealtimeFrame::Binary), 0);
    QVERIFY2(LoopbackRealtimeServer::violations(connection, apiKey, options).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, apiKey, options).join(u'\n')));
    // An unasked end is the one fault among these, reported once.
    QCOMPARE(m_errors, moment == "after the service finished"_L1
                           ? QStringList {u"The speech service stopped responding. Try again."_s}
                           : QStringList());
}

void TestSonioxRealtimeClient::results_data()
{
    QTest::addColumn<bool>("speakerDiarization");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("binaryFrames");
    QTest::addColumn<QList<Update>>("updates");
    QTest::addColumn<QList<QStringList>>("finalTokenTexts");

    QTest::newRow("end marker and empty tokens are not text")
        << false
        << QStringList {uR"({"tokens":[{"text":"<end>","is_final":true},{"text":"","is_final":true},{"is_final":true}]})"_s}
        << false << QList<Update> {{QString(), QString()}} << QList<QStringList> {};
    QTest::newRow("final text grows, live text is per message")
        << false
        << QStringList {uR"({"tokens":[{"text":"Hel","is_final":true},{"text":"lo"}]})"_s,
                        uR"({"tokens":[{"text":"lo","is_final":true},{"text":" wor","is_final":false}]})"_s,
                        uR"({"tokens":[]})"_s}
        << false << QList<Update> {{u"Hel"_s, u"lo"_s}, {u"Hello"_s, u" wor"_s}, {u"Hello"_s, QString()}}
        << QList<QStringList> {{u"Hel"_s}, {u"lo"_s}};
    QTest::newRow("live speaker change after final text")
        << true
        << QStringList {uR"({"tokens":[{"text":"Hi","is_final":true,"speaker":"1"},{"text":" Ok","speaker":"2"}]})"_s,
                        uR"({"tokens":[{"text":" Ok","speaker":"1"}]})"_s}
        << false << QList<Update> {{u"Speaker 1:Hi"_s, u"\nSpeaker 2: Ok"_s}, {u"Speaker 1:Hi"_s, u" Ok"_s}}
        << QList<QStringList> {{u"Hi"_s}};
    QTest::newRow("error code 0 is a normal result")
        << false << QStringList {uR"({"error_code":0,"tokens":[{"text":"A","is_final":true}]})"_s} << false
        << QList<Update> {{u"A"_s, QString()}} << QList<QStringList> {{u"A"_s}};
    QTest::newRow("results in binary frames")
        << false << QStringList {uR"({"tokens":[{"text":"A","is_final":true}]})"_s} << true
        << QList<Update> {{u"A"_s, QString()}} << QList<QStringList> {{u"A"_s}};
    QTest::newRow("unknown members are ignored")
        << false
        << QStringList {uR"({"tokens":[{"text":"A","is_final":true,"confidence":0.5}],"final_audio_proc_ms":120})"_s}
        << false << QList<Update> {{u"A"_s, QString()}} << QList<QStringList> {{u"A"_s}};
}

void TestSonioxRealtimeClient::results()
{
    QFETCH(bool, speakerDiarization);
    QFETCH(QStringList, messages);
    QFETCH(bool, binaryFrames);
    QFETCH(QList<Update>, updates);
    QFETCH(QList<QStringList>, finalTokenTexts);

    const auto client = makeClient({std::nullopt, false, speakerDiarization});
    QVERIFY(startClient(*client));
    QVERIFY(waitForFrames(1));
    for (const QString& message : messages) {
        if (binaryFrames)
            m_server->sendBinary(message.toUtf8());
        else
            m_server->sendText(message);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), updates.size(), timeout);
    settle();

    QCOMPARE(m_updates, updates);
    QCOMPARE(m_finalTokenTexts, finalTokenTexts);
    QCOMPARE(m_errors, QStringList());
    client->cancel();
    QVERIFY(waitForClose());
}

void TestSonioxRealtimeClient::finalTokensKeepTheirDetails()
{
    const auto client = makeClient({std::nullopt, false, true});
    QVERIFY(startClient(*client));
    m_server->sendText(
        uR"({"tokens":[{"text":"Hola","is_final":true,"speaker":"2","language":"es","start_ms":120,"end_ms":480},)"
        uR"({"text":" que","speaker":"2","start_ms":500}]})"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), 1, timeout);

    SonioxResult::Token expected;
    expected.text = u"Hola"_s;
    expected.isFinal = true;
    expected.speaker = u"2"_s;
    expected.language = u"es"_s;
    expected.startMs = 120;
    expected.endMs = 480;
    QCOMPARE(m_finalTokens, Tokens {expected});
    client->cancel();
    QVERIFY(waitForClose());
}

void TestSonioxRealtimeClient::faults_data()
{
    QTest::addColumn<QString>("message"); // empty: the connection drops
    QTest::addColumn<QString>("error");

    const QString stoppedResponding = u"The speech service stopped responding. Try again."_s;
    QTest::newRow("error code") << uR"({"error_code":503})"_s << u"Speech service error 503."_s;
    QTest::newRow("error code with message")
        << uR"({"error_code":400,"error_message":"Audio format mismatch.","tokens":[{"text":"x","is_final":true}]})"_s
        << u"Audio format mismatch."_s;
    QTest::newRow("error code with empty message") << uR"({"error_code":401,"error_message":""})"_s << QString();
    QTest::newRow("garbage") << u"<html>"_s << stoppedResponding;
    QTest::newRow("JSON array") << u"[]"_s << stoppedResponding;
    QTest::newRow("token text of the wrong type")
        << uR"({"tokens":[{"text":5,"is_final":true}]})"_s << stoppedResponding;
    QTest::newRow("tokens of the wrong type") << uR"({"tokens":{"text":"a"}})"_s << stoppedResponding;
    QTest::newRow("finished of the wrong type") << uR"({"finished":"yes"})"_s << stoppedResponding;
    QTest::newRow("fractional error code") << uR"({"error_code":503.5})"_s << stoppedResponding;
    QTest::newRow("error code as a string")
        << uR"({"error_code":"invalid_request"})"_s << u"Speech service error invalid_request."_s;
    QTest::newRow("number as a string") << uR"({"error_code":"503"})"_s << u"Speech service error 503."_s;
    QTest::newRow("string error code with message")
        << uR"({"error_code":"session_expired","error_message":"Session expired."})"_s << u"Session expired."_s;
    QTest::newRow("controls in the message are not shown") << uR"({"error_code":400,"error_message":"Bad[2J audio
"})"_s << u"Bad[2J audio"_s;
    QTest::newRow("abrupt close") << QString() << stoppedResponding;
}

void TestSonioxRealtimeClient::faults()
{
    QFETCH(QString, message);
    QFETCH(QString, error);
    const RealtimeTranscriptionOptions options {u"fr"_s, false, false};
    const auto client = makeClient(options);
    QVERIFY(startClient(*client));
    QVERIFY(waitForFrames(1));

    if (message.isEmpty())
        m_server->dropConnection();
    else
        m_server->sendText(message);
    QTRY_COMPARE_WITH_TIMEOUT(m_errors.size(), 1, timeout);
    QVERIFY(waitForClose());
    client->sendAudio(randomAudio(64));
    client->cancel();
    settle();

    QCOMPARE(m_errors, QStringList {error});
    QCOMPARE(m_updates, QList<Update>());
    QCOMPARE(m_finalTokenTexts, QList<QStringList>());
    const RealtimeConnection& connection = *m_server->latest();
    QVERIFY2(LoopbackRealtimeServer::violations(connection, apiKey, options).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, apiKey, options).join(u'\n')));
    QCOMPARE(connection.countOf(RealtimeFrame::Binary), 0);
    // A service that is still there is told goodbye properly.
    QCOMPARE(connection.countOf(RealtimeFrame::Close), message.isEmpty() ? 0 : 1);
}

void TestSonioxRealtimeClient::cancelWhileReceivingReportsNothing()
{
    const auto client = makeClient();
    QVERIFY(startClient(*client));
    QVERIFY(waitForFrames(1));
    const QFuture<void> cancelled = client->cancel();
    client->cancel();
    QVERIFY(waitFor(cancelled));
    QVERIFY(waitForClose());
    m_server->sendText(uR"({"tokens":[{"text":"late","is_final":true}]})"_s);
    settle();

    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_updates, QList<Update>());
    const RealtimeConnection& connection = *m_server->latest();
    QVERIFY2(LoopbackRealtimeServer::violations(connection, apiKey, {}).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, apiKey, {}).join(u'\n')));
    QCOMPARE(connection.frames.size(), 2);
    QCOMPARE(connection.countOf(RealtimeFrame::Close), 1);
}

void TestSonioxRealtimeClient::failedStart_data()
{
    QTest::addColumn<QString>("failure");

    QTest::newRow("nothing listening") << u"nothing listening"_s;
    QTest::newRow("not a websocket URL") << u"not a websocket URL"_s;
    QTest::newRow("cancelled while connecting") << u"cancelled while connecting"_s;
}

void TestSonioxRealtimeClient::failedStart()
{
    QFETCH(QString, failure);
    std::optional<QUrl> url;
    // Accepts the TCP connection and never answers the handshake.
    QTcpServer silent;
    if (failure == "nothing listening"_L1) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = QUrl(u"ws://127.0.0.1:%1/transcribe-websocket"_s.arg(closed.serverPort()));
    } else if (failure == "not a websocket URL"_L1) {
        url = QUrl(u"https://127.0.0.1:%1/transcribe-websocket"_s.arg(m_server->port()));
    } else {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        url = QUrl(u"ws://127.0.0.1:%1/transcribe-websocket"_s.arg(silent.serverPort()));
    }
    const auto client = makeClient({}, url);
    client->sendAudio(randomAudio(64));
    QFuture<void> started = client->start();
    if (silent.isListening()) {
        QVERIFY(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, timeout));
        client->cancel();
    }
    QVERIFY(waitFor(started));

    QVERIFY_THROWS_EXCEPTION(NetworkError, started.waitForFinished());
    QVERIFY(!failureOf(started).value_or(QString()).isEmpty());
    client->sendAudio(randomAudio(64));
    QVERIFY(waitFor(client->cancel()));
    settle();
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_updates, QList<Update>());
    QVERIFY(!m_server->latest() || m_server->latest()->frames.isEmpty());
}

void TestSonioxRealtimeClient::connectionTimesOut()
{
    // Accepts the TCP connection and never answers the handshake.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const auto client = makeClient({}, QUrl(u"ws://127.0.0.1:%1/transcribe-websocket"_s.arg(silent.serverPort())));
    QFuture<void> started = client->start();
    QVERIFY(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, timeout));
    settle();

    m_clock->advance(59999ms);
    settle();
    QVERIFY(!started.isFinished());
    m_clock->advance(1ms);
    QVERIFY(waitFor(started));
    QVERIFY_THROWS_EXCEPTION(NetworkError, started.waitForFinished());
    QCOMPARE(failureOf(started), std::optional(u"The request timed out."_s));
    QCOMPARE(m_errors, QStringList());
}

void TestSonioxRealtimeClient::drainEndsAtTheDeadline()
{
    const auto client = makeClient();
    QVERIFY(startClient(*client));
    const QByteArray chunk = randomAudio(640);
    client->sendAudio(chunk);
    const QFuture<void> finished = client->finish();
    QVERIFY(waitForFrames(3));
    QCOMPARE(m_server->latest()->frames.at(2).payload, QByteArray());

    m_clock->advance(2999ms);
    settle();
    QVERIFY(!finished.isFinished());
    QCOMPARE(m_server->latest()->countOf(RealtimeFrame::Close), 0);

    m_clock->advance(1ms);
    QVERIFY(waitFor(finished));
    QVERIFY(waitForClose());
    client->cancel();
    settle();

    const RealtimeConnection& connection = *m_server->latest();
    QVERIFY2(LoopbackRealtimeServer::violations(connection, apiKey, {}).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, apiKey, {}).join(u'\n')));
    QCOMPARE(connection.binaryPayloads(), QList<QByteArray> {chunk});
    QCOMPARE(connection.countOf(RealtimeFrame::Close), 1);
    QCOMPARE(m_errors, QStringList());
}

void TestSonioxRealtimeClient::drainEndsWhenTheServiceFinishes()
{
    m_server->answer(LoopbackRealtimeServer::Moment::EndOfAudio,
                     {uR"({"tokens":[{"text":"Done","is_final":true}]})"_s, uR"({"finished":true})"_s});
    const auto client = makeClient();
    QVERIFY(startClient(*client));
    const QFuture<void> finished = client->finish();
    const QFuture<void> finishedAgain = client->finish();

    // No virtual time passes: the service's "finished" ends the wait.
    QVERIFY(waitFor(finished));
    QVERIFY(waitFor(finishedAgain));
    QVERIFY(waitForClose());
    QCOMPARE(m_updates, (QList<Update> {{u"Done"_s, QString()}, {u"Done"_s, QString()}}));

    const RealtimeConnection& connection = *m_server->latest();
    QVERIFY2(LoopbackRealtimeServer::violations(connection, apiKey, {}).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, apiKey, {}).join(u'\n')));
    QCOMPARE(connection.countOf(RealtimeFrame::Text), 2);
    QCOMPARE(connection.countOf(RealtimeFrame::Close), 1);
}

void TestSonioxRealtimeClient::unaskedFinishedIsALostSession_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<Update>>("updates");

    QTest::newRow("finished alone") << QStringList {uR"({"finished":true})"_s}
                                    << QList<Update> {{QString(), QString()}};
    QTest::newRow("last words, then nothing is read")
        << QStringList {uR"({"tokens":[{"text":"A","is_final":true}],"finished":true})"_s,
                        uR"({"tokens":[{"text":"B","is_final":true}]})"_s, u"garbage"_s}
        << QList<Update> {{u"A"_s, QString()}};
}

void TestSonioxRealtimeClient::unaskedFinishedIsALostSession()
{
    QFETCH(QStringList, messages);
    QFETCH(QList<Update>, updates);

    m_server->answer(LoopbackRealtimeServer::Moment::Configuration, messages);
    const auto client = makeClient();
    QVERIFY(startClient(*client));
    // The words that came with it are delivered first; then the session is lost
    // and closes itself as after any fault.
    QVERIFY(waitForClose());
    settle();
    QCOMPARE(m_updates, updates);
    QCOMPARE(m_errors, QStringList {u"The speech service stopped responding. Try again."_s});

    client->sendAudio(randomAudio(640));
    QVERIFY(waitFor(client->finish()));
    settle();
    const RealtimeConnection& connection = *m_server->latest();
    QVERIFY2(LoopbackRealtimeServer::violations(connection, apiKey, {}).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, apiKey, {}).join(u'\n')));
    QCOMPARE(connection.countOf(RealtimeFrame::Binary), 0);
    QCOMPARE(connection.countOf(RealtimeFrame::Close), 1);
    QCOMPARE(m_errors.size(), 1);
}

void TestSonioxRealtimeClient::configurationNamesTheModel()
{
    auto client = std::make_unique<SonioxRealtimeClient>(SonioxTemporaryCredential {apiKey, m_server->url()},
                                                         RealtimeTranscriptionOptions(), recordingCallbacks(), *m_clock,
                                                         u"stt-rt-v6"_s);
    QVERIFY(startClient(*client));
    QVERIFY(waitForFrames(1));
    client->cancel();
    QVERIFY(waitForClose());
    const RealtimeConnection& connection = *m_server->latest();
    QVERIFY2(LoopbackRealtimeServer::violations(connection, apiKey, {}, u"stt-rt-v6"_s).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, apiKey, {}, u"stt-rt-v6"_s).join(u'\n')));
}

void TestSonioxRealtimeClient::refusedHandshakeReadsTheServiceReason_data()
{
    QTest::addColumn<int>("status"); // 0: Qt's websocket server refuses the handshake itself
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    QTest::newRow("401 with the service's reason")
        << 401 << QByteArray(R"({"error_code":401,"error_message":"Invalid or expired API key."})")
        << u"Invalid or expired API key."_s;
    QTest::newRow("429 with the service's reason")
        << 429 << QByteArray(R"({"error_code":429,"error_message":"Too many concurrent sessions."})")
        << u"Too many concurrent sessions."_s;
    QTest::newRow("403 without a reason")
        << 403 << QByteArray("<html>Forbidden</html>") << u"Speech authentication failed (HTTP 403)."_s;
    QTest::newRow("reason of the wrong type")
        << 401 << QByteArray(R"({"error_message":401})") << u"Speech authentication failed (HTTP 401)."_s;
    QTest::newRow("blank reason") << 401 << QByteArray(R"({"error_message":" \r\n"})")
                                  << u"Speech authentication failed (HTTP 401)."_s;
    QTest::newRow("a redirect is no handshake") << 307 << QByteArray() << u"Speech authentication failed (HTTP 307)."_s;
    QTest::newRow("refused by Qt's server") << 0 << QByteArray() << u"Speech authentication failed (HTTP 403)."_s;
}

void TestSonioxRealtimeClient::refusedHandshakeReadsTheServiceReason()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);

    if (status == 0)
        m_server->setRefuseHandshakes(true);
    else
        m_server->refuseWith(status, body);
    const auto client = makeClient();
    QFuture<void> started = client->start();
    QVERIFY(waitFor(started));

    QVERIFY_THROWS_EXCEPTION(CredentialError, started.waitForFinished());
    QCOMPARE(failureOf(started), std::optional(error));
    if (status != 0)
        QCOMPARE(m_server->refusalCount(), 2); // the handshake, and once more to read the reason
    client->cancel();
    settle();
    QCOMPARE(m_errors, QStringList());
}

void TestSonioxRealtimeClient::keyUnfitForAHeaderOpensNothing()
{
    const auto client = makeClient({}, std::nullopt, u"temp\r\nX-Injected: yes"_s);
    QFuture<void> started = client->start();
    QVERIFY(waitFor(started));
    QVERIFY_THROWS_EXCEPTION(CredentialError, started.waitForFinished());
    QCOMPARE(failureOf(started), std::optional(u"The speech service returned an invalid credential response."_s));
    settle();
    QCOMPARE(m_server->connections().size(), 0);
}

void TestSonioxRealtimeClient::serviceCloseIsReported_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("error");

    QTest::newRow("own code and reason") << 4001 << u"Temporary key expired"_s
                                         << u"Speech service error 4001: Temporary key expired."_s;
    QTest::newRow("reason that ends a sentence")
        << 1008 << u"Session limit reached."_s << u"Speech service error 1008: Session limit reached."_s;
    QTest::newRow("code without reason") << 1011 << QString() << u"Speech service error 1011."_s;
    QTest::newRow("controls in the reason")
        << 4002 << u"bad\u0007\r\n thing"_s << u"Speech service error 4002: bad thing."_s;
    QTest::newRow("a plain normal close")
        << 1000 << QString() << u"The speech service stopped responding. Try again."_s;
}

void TestSonioxRealtimeClient::serviceCloseIsReported()
{
    QFETCH(int, code);
    QFETCH(QString, reason);
    QFETCH(QString, error);

    const auto client = makeClient();
    QVERIFY(startClient(*client));
    QVERIFY(waitForFrames(1));
    m_server->close(quint16(code), reason);
    QTRY_COMPARE_WITH_TIMEOUT(m_errors.size(), 1, timeout);
    QVERIFY(waitForClose());
    client->cancel();
    settle();
    QCOMPARE(m_errors, QStringList {error});
    QCOMPARE(m_updates, QList<Update>());
}

void TestSonioxRealtimeClient::oversizedMessagesEndTheSession_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("oneFrame");
    QTest::addColumn<bool>("accepted");

    constexpr qsizetype limit = SonioxRealtimeClient::maximumMessageSize;
    QTest::newRow("8 MiB in one frame") << limit << true << true;
    QTest::newRow("9 MB in one frame") << qsizetype(9'000'000) << true << false;
    QTest::newRow("9 MB in frames of 512 KiB") << qsizetype(9'000'000) << false << false;
}

void TestSonioxRealtimeClient::oversizedMessagesEndTheSession()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, oneFrame);
    QFETCH(bool, accepted);

    // A result padded with blanks to the size.
    QString message = uR"({"tokens":[{"text":"A","is_final":true}]})"_s;
    message.insert(1, QString(size - message.size(), u' '));
    const auto client = makeClient();
    QVERIFY(startClient(*client));
    QVERIFY(waitForFrames(1));
    m_server->sendText(message, oneFrame ? std::optional(quint64(size + 16)) : std::nullopt);

    QVERIFY(QTest::qWaitFor([&] { return !m_updates.isEmpty() || !m_errors.isEmpty(); }, timeout));
    if (accepted) {
        QCOMPARE(m_updates, QList<Update> {Update(u"A"_s, QString())});
        QCOMPARE(m_errors, QStringList());
    } else {
        QVERIFY(waitForClose());
        QCOMPARE(m_errors, QStringList {u"The speech service stopped responding. Try again."_s});
        QCOMPARE(m_updates, QList<Update>());
    }
    client->cancel();
    settle();
}

// As the app starts: the desktop's proxy settings, here http_proxy for a plain
// websocket, are honoured.
void TestSonioxRealtimeClient::sessionGoesThroughTheSystemProxy()
{
    LoopbackProxy proxy;
    QVERIFY(proxy.listen());
    const LoopbackProxy::AsSystemProxy systemProxy(proxy, "http_proxy");

    m_server->answer(LoopbackRealtimeServer::Moment::Configuration,
                     {uR"({"tokens":[{"text":"Hi","is_final":true}]})"_s});
    const auto client = makeClient({}, m_server->proxiedUrl());
    QVERIFY(startClient(*client));
    QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), 1, timeout);
    client->cancel();
    QVERIFY(waitForClose());

    QCOMPARE(proxy.tunnels(), QList {m_server->proxiedUrl().authority().toUtf8()});
    const RealtimeConnection& connection = *m_server->latest();
    QVERIFY2(LoopbackRealtimeServer::violations(connection, apiKey, {}).isEmpty(),
             qPrintable(LoopbackRealtimeServer::violations(connection, apiKey, {}).join(u'\n')));
}

// A "wss" socket is HTTPS traffic: only https_proxy is set, and the socket
// still asks the proxy for its tunnel. (The loopback service speaks no TLS, so
// the session goes no further; the tunnel is what counts.)
void TestSonioxRealtimeClient::secureSocketTakesTheHttpsProxy()
{
    LoopbackProxy proxy;
    QVERIFY(proxy.listen());
    const LoopbackProxy::AsSystemProxy systemProxy(proxy, "https_proxy");

    QUrl secure = m_server->proxiedUrl();
    secure.setScheme(u"wss"_s);
    const auto client = makeClient({}, secure);
    const QFuture<void> started = client->start();
    QTRY_COMPARE_WITH_TIMEOUT(proxy.tunnels(), QList {secure.authority().toUtf8()}, timeout);
    client->cancel();
    QVERIFY(waitFor(started));
    QVERIFY(failureOf(started));
    QCOMPARE(m_errors, QStringList());
}

TAMSO_TEST_GUILESS_MAIN(TestSonioxRealtimeClient)
#include "TestSonioxRealtimeClient.moc"
