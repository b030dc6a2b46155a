/*
 * Checks VoiceMeetingsAPI over HTTPS against scripted loopback servers: the path and body a call
 * sends, the value an answer decodes to, and the error that a refusal, a redirect, an unreadable
 * body, a timeout or a lost network ends in. Most tests start the fixture, script the answer, run
 * the call to its end with TaskTesting::await(), and then compare the outcome with what the server
 * recorded. The tests with a silent listener use startTask() instead, so that they can move the
 * clock or drop the network while the request is still out.
 */
#include "LoopbackSilentListener.h"
#include "StartedTask.h"
#include "TaskOutcome.h"
#include "TestMain.h"
#include "VoiceMeetingsFixture.h"
#include "meetings/notes/VoiceMeetingsError.h"
#include "platform/EncodingError.h"
#include "platform/NetworkError.h"
#include "speech/ServiceRefusal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The voice-meetings client against a loopback service: where it sends, what
// it sends, and how it reads what comes back.
class TestVoiceMeetingsAPI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addressAndLink_data();
    void addressAndLink();
    void isAvailable_data();
    void isAvailable();
    void everyOperationKeepsTheProtocol();
    void refusals_data();
    void refusals();
    void successIsTwoHundredToTwoNinetyNine_data();
    void successIsTwoHundredToTwoNinetyNine();
    void redirectsAreRefusals_data();
    void redirectsAreRefusals();
    void emptyAnswers_data();
    void emptyAnswers();
    void oversizedAnswersAreNotRead();
    void upcomingDecoding_data();
    void upcomingDecoding();
    void analyzeDecoding_data();
    void analyzeDecoding();
    void uploadBody_data();
    void uploadBody();
    void reportedSecondsAreRounded_data();
    void reportedSecondsAreRounded();
    void secondsWithoutAWholeNumberSendNothing_data();
    void secondsWithoutAWholeNumberSendNothing();
    void silentServerTimesOut();
    void aRequestEndsWithItsNetwork();

private:
    // Qt Test calls init() and cleanup() around each data row, not just each function, so the
    // requests counted in one row never include those of another.
    std::unique_ptr<VoiceMeetingsFixture> m_fixture;
};

namespace {

// Both texts are compared whole, so a new wording in the client must be repeated here.
const QString notLinked = u"Link your Tamso account in Settings to use meeting notes."_s;
const QString invalidResponse = u"Tamso returned something this version does not understand."_s;

QDateTime utc(int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, second, ms), Qt::UTC);
}

// The speaker is the key looked up in speakerNames, not the name that is shown. A turn counts as
// endMs - startMs of talking, so 3000 to 4000 is one second.
MeetingSegment segment(const QString& speaker, qint64 startMs, qint64 endMs, const QString& text)
{
    MeetingSegment turn;
    turn.speaker = speaker;
    turn.startMs = startMs;
    turn.endMs = endMs;
    turn.text = text;
    return turn;
}

// Gathers the awkward values that the upload has to tidy: an upper-case id, fractions of a second
// at both ends, a padded name and a blank one. uploadBody_data() derives its records from this
// one, so a change here also changes the JSON expected there.
MeetingRecord sampleRecord()
{
    MeetingRecord record;
    record.id = QUuid(u"8F14E45F-CEEA-4E7A-9C5E-0C1F3E9E2B6A"_s);
    record.startedAt = utc(15, 7, 9, 750);
    record.endedAt = utc(15, 8, 9, 650); // 59.9 s later
    record.title = u"Weekly"_s;
    record.source = u"calendar"_s;
    record.transcript = u"Speaker 1: Hello\nSpeaker 2: Hi"_s;
    // 3000 ms for speaker 1 and 1000 ms for speaker 2, 4000 ms in all: shares of 0.75 and 0.25.
    record.segments = {segment(u"1"_s, 0, 3000, u"Hello"_s), segment(u"2"_s, 3000, 4000, u"Hi"_s)};
    // Trimmed, the first name is "Ana" and the second is empty, so speaker 2 keeps the label
    // "Speaker 2".
    record.speakerNames = {{u"1"_s, u"  Ana \n"_s}, {u"2"_s, u"   "_s}};
    return record;
}

// A body that is not a JSON object gives an empty object here, so a later comparison of a member
// fails cleanly instead of crashing.
QJsonObject bodyOf(const RecordedRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

void TestVoiceMeetingsAPI::initTestCase()
{
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
}

void TestVoiceMeetingsAPI::init()
{
    m_fixture = std::make_unique<VoiceMeetingsFixture>();
}

void TestVoiceMeetingsAPI::cleanup()
{
    m_fixture.reset();
}

void TestVoiceMeetingsAPI::addressAndLink_data()
{
    QTest::addColumn<QString>("endpoint"); // %1: the loopback port
    // Optional, to tell a token that was never stored from one stored empty. Both count as not
    // linked.
    QTest::addColumn<std::optional<QByteArray>>("storedToken");
    QTest::addColumn<QString>("path"); // empty: not linked, nothing sent

    const std::optional<QByteArray> token = VoiceMeetingsFixture::token.toUtf8();
    // The address is built by replacing everything from "dictation-token" onwards with
    // "voice-meetings/" and the operation, so the query goes as well: /api/dictation-token?x=1
    // becomes /api/voice-meetings/usage.
    QTest::newRow("query dropped") << u"https://127.0.0.1:%1/api/dictation-token?x=1"_s << token
                                   << u"/api/voice-meetings/usage"_s;
    // The cut is at the first match. Cutting at the last one would give
    // /a/dictation-token/b/voice-meetings/usage.
    QTest::newRow("first occurrence only")
        << u"https://127.0.0.1:%1/a/dictation-token/b/dictation-token"_s << token << u"/a/voice-meetings/usage"_s;
    QTest::newRow("at the root") << u"https://127.0.0.1:%1/dictation-token"_s << token << u"/voice-meetings/usage"_s;
    // The match is case-sensitive, although host names and schemes in a URL are not.
    QTest::newRow("other letter case") << u"https://127.0.0.1:%1/Dictation-Token"_s << token << QString();
    QTest::newRow("no dictation-token") << u"https://127.0.0.1:%1/token"_s << token << QString();
    QTest::newRow("empty endpoint") << QString() << token << QString();
    // The account token would travel unencrypted.
    QTest::newRow("http") << u"http://127.0.0.1:%1/dictation-token"_s << token << QString();
    QTest::newRow("no scheme") << u"127.0.0.1:%1/dictation-token"_s << token << QString();
    QTest::newRow("no host") << u"https:///dictation-token"_s << token << QString();
    // QUrl's tolerant parsing would turn the space into %20 and accept the address. Here it has to
    // count as unusable.
    QTest::newRow("not a URL") << u"https://127.0.0.1:%1/a b/dictation-token"_s << token << QString();
    QTest::newRow("no token") << u"https://127.0.0.1:%1/dictation-token"_s << std::optional<QByteArray>() << QString();
    QTest::newRow("empty token") << u"https://127.0.0.1:%1/dictation-token"_s << std::optional(QByteArray())
                                 << QString();
    // CR LF ends a header line, so the rest of this token would be read as a header of its own. It
    // is treated as not linked, and nothing is sent.
    QTest::newRow("token that would add a header")
        << u"https://127.0.0.1:%1/dictation-token"_s << std::optional(*token + "\r\nX-Injected: yes") << QString();
}

void TestVoiceMeetingsAPI::addressAndLink()
{
    QFETCH(QString, endpoint);
    QFETCH(std::optional<QByteArray>, storedToken);
    QFETCH(QString, path);

    QVERIFY(m_fixture->start({.signedIn = true, .storedToken = storedToken}));
    m_fixture->setTokenEndpoint(endpoint);
    // Every row gets a usable answer, so a request that should not have been made would succeed
    // and fail the checks for the unlinked rows.
    m_fixture->server.setAnswer({200, R"({"used_seconds":1,"cap_seconds":2,"unlimited":false})"});

    const auto outcome = TaskTesting::await(m_fixture->api->usage());
    if (path.isEmpty()) {
        QVERIFY(outcome.threw<VoiceMeetingsError>());
        // The same text for every unlinked row: the caller is not told whether the address or the
        // token was at fault.
        QCOMPARE(outcome.errorDescription(), std::optional(notLinked));
        QCOMPARE(m_fixture->server.requests().size(), 0);
    } else {
        QVERIFY2(outcome.value, qPrintable(outcome.errorDescription().value_or(QString())));
        QCOMPARE(m_fixture->server.requests().size(), 1);
        QCOMPARE(m_fixture->server.requests().constFirst().path, path);
    }
}

void TestVoiceMeetingsAPI::isAvailable_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("available");

    // The only row that is available. Each row below changes one thing in it, either the sign-in
    // or the endpoint, so each condition is shown to be enough on its own to say no.
    QTest::newRow("signed in, https") << true << u"https://127.0.0.1:%1/dictation-token"_s << true;
    QTest::newRow("signed out, https") << false << u"https://127.0.0.1:%1/dictation-token"_s << false;
    QTest::newRow("signed in, other case") << true << u"https://127.0.0.1:%1/Dictation-Token"_s << false;
    QTest::newRow("signed in, http") << true << u"http://127.0.0.1:%1/dictation-token"_s << false;
    QTest::newRow("signed in, no endpoint") << true << QString() << false;
}

void TestVoiceMeetingsAPI::isAvailable()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, endpoint);
    QFETCH(bool, available);

    QVERIFY(m_fixture->start({.signedIn = signedIn}));
    m_fixture->setTokenEndpoint(endpoint);
    // Confirms the starting point, so that an unexpected availability below is not really a
    // fixture that signed in wrongly.
    QCOMPARE(m_fixture->account->isSignedIn(), signedIn);
    QCOMPARE(m_fixture->intelligence->isAvailable(), available);
}

// analyze() without a language or host sends both as "".
void TestVoiceMeetingsAPI::everyOperationKeepsTheProtocol()
{
    QVERIFY(m_fixture->start());
    LoopbackVoiceMeetings& server = m_fixture->server;
    const QByteArray budget = R"({"used_seconds":60,"cap_seconds":36000,"unlimited":false})";
    // Answers are queued by operation. "usage" needs two, because usage() and reportUsage() both
    // take theirs from that queue, and the 201 shows that an upload may succeed with a status
    // other than 200.
    server.queue(u"upcoming"_s, {200, R"({"meetings":[]})"});
    server.queue(u"analyze"_s, {200, R"({"summary":"s"})"});
    server.queue(u"upload"_s, {201, "{}"});
    server.queue(u"usage"_s, {200, budget});
    server.queue(u"usage"_s, {200, budget});

    VoiceMeetingsAPI& api = *m_fixture->api;
    QVERIFY(TaskTesting::await(api.upcoming()).value);
    QVERIFY(
        TaskTesting::await(api.analyze(u"Ana: hi"_s, {{u"1"_s, u"Ana"_s}}, std::nullopt, u"T"_s, std::nullopt)).value);
    // upload() gives no value to check, so a small coroutine awaits it and returns true, and a
    // failure appears as the outcome's exception. The coroutine reaches its captures through the
    // lambda object, a temporary that lasts until the end of this full expression. await() has to
    // finish within it, so do not store the task and await it later.
    QVERIFY(!TaskTesting::await([&]() -> QCoro::Task<bool> {
                 co_await api.upload(sampleRecord());
                 co_return true;
             }())
                 .exception);
    QCOMPARE(TaskTesting::await(api.usage()).value, std::optional(MeetingBudget {60, 36000, false}));
    QCOMPARE(TaskTesting::await(api.reportUsage(3)).value, std::optional(MeetingBudget {60, 36000, false}));

    QCOMPARE(server.requests().size(), 5);
    QCOMPARE(server.violations(), QStringList());
    const QJsonObject analyze = bodyOf(server.requestsFor(u"analyze"_s).constFirst());
    // A member that was left out would read as undefined, which is not equal to an empty string,
    // so this proves that the key is really sent.
    QCOMPARE(analyze.value("language_hint"_L1), QJsonValue(u""_s));
    QCOMPARE(analyze.value("host_speaker"_L1), QJsonValue(u""_s));
    QCOMPARE(analyze.value("transcript"_L1), QJsonValue(u"Ana: hi"_s));
}

// The rows fix the order in which the text for the user is chosen: the client's own wording for a
// known code, then the service's message, then an unknown code made readable, and last a general
// sentence with the HTTP status.
void TestVoiceMeetingsAPI::refusals_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    QTest::newRow("known code wins over the message") << 429 << QByteArray(R"({"error":"rate_limited","message":"m"})")
                                                      << u"Daily meeting-notes limit reached. Try again tomorrow."_s;
    QTest::newRow("access revoked")
        << 401 << QByteArray(R"({"error":"unauthorized"})")
        << u"This computer's access was revoked. Reconnect your Tamso account in Settings."_s;
    QTest::newRow("too short") << 422 << QByteArray(R"({"error":"transcript_too_short"})")
                               << u"The transcript is too short to summarise."_s;
    // Underscores become spaces and each word gets a capital: quota_gone is shown as "Quota Gone".
    QTest::newRow("unknown code") << 400 << QByteArray(R"({"error":"quota_gone"})") << u"Quota Gone"_s;
    QTest::newRow("message wins over an unknown code")
        << 400 << QByteArray(R"({"error":"quota_gone","message":"m"})") << u"m"_s;
    // A code of the wrong type is passed over without spoiling the rest of the body, so the
    // message still counts.
    QTest::newRow("code that is a number") << 400 << QByteArray(R"({"error":5,"message":"m"})") << u"m"_s;
    QTest::newRow("message alone") << 403 << QByteArray(R"({"message":"Nope."})") << u"Nope."_s;
    QTest::newRow("HTML") << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                          << u"Tamso could not process the meeting (HTTP 502)."_s;
    // The known code sits inside an array. Only a top-level object is searched, so the general
    // sentence is used.
    QTest::newRow("array") << 500 << QByteArray(R"([{"error":"rate_limited"}])")
                           << u"Tamso could not process the meeting (HTTP 500)."_s;
}

void TestVoiceMeetingsAPI::refusals()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    QVERIFY(m_fixture->start());
    // JSON bodies are labelled text/html too: the client has to go by the content, not by the
    // declared type.
    m_fixture->server.setAnswer({status, body, "text/html"});
    const auto outcome = TaskTesting::await(m_fixture->api->upcoming());
    QVERIFY(outcome.threw<VoiceMeetingsError>());
    QCOMPARE(outcome.errorDescription(), std::optional(message));
}

void TestVoiceMeetingsAPI::successIsTwoHundredToTwoNinetyNine_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("overTheWire"); // 1xx answers cannot be sent as final ones

    // The rows sit on both sides of each limit: 199 and 200, 299 and 300.
    QTest::newRow("199") << 199 << false << false;
    QTest::newRow("200") << 200 << true << true;
    QTest::newRow("299") << 299 << true << true;
    QTest::newRow("300") << 300 << false << true;
}

void TestVoiceMeetingsAPI::successIsTwoHundredToTwoNinetyNine()
{
    QFETCH(int, status);
    QFETCH(bool, success);
    QFETCH(bool, overTheWire);

    // The check by itself covers all four rows, including 199, which goes no further.
    QCOMPARE(ServiceRefusal::isSuccess(status), success);
    if (!overTheWire)
        return;
    QVERIFY(m_fixture->start());
    m_fixture->server.setAnswer({status, R"({"meetings":[]})"});
    const auto outcome = TaskTesting::await(m_fixture->api->upcoming());
    // An empty list is still a value, distinct from no value at all. With status 300 the same body
    // holds neither a code nor a message, so the error falls back to the sentence with the number.
    if (success)
        QCOMPARE(outcome.value, std::optional(QList<CalendarMeeting>()));
    else
        QCOMPARE(outcome.errorDescription(),
                 std::optional(u"Tamso could not process the meeting (HTTP %1)."_s.arg(status)));
}

void TestVoiceMeetingsAPI::redirectsAreRefusals_data()
{
    QTest::addColumn<int>("status");

    QTest::newRow("302") << 302;
    QTest::newRow("307") << 307;
    QTest::newRow("308") << 308;
}

// Followed, a redirect would carry the account token to another host.
void TestVoiceMeetingsAPI::redirectsAreRefusals()
{
    QFETCH(int, status);

    QVERIFY(m_fixture->start());
    // The second server knows the same token and has a valid answer ready. A followed redirect
    // would therefore succeed and be recorded there, rather than fail for some other reason and
    // hide the mistake.
    LoopbackVoiceMeetings elsewhere(VoiceMeetingsFixture::token);
    QVERIFY2(elsewhere.listen(), qPrintable(elsewhere.error()));
    elsewhere.setAnswer({200, R"({"meetings":[]})"});
    m_fixture->server.setAnswer(
        LoopbackVoiceMeetings::redirect(status, elsewhere.url(elsewhere.pathOf(u"upcoming"_s))));

    const auto outcome = TaskTesting::await(m_fixture->api->upcoming());
    QCOMPARE(outcome.errorDescription(),
             std::optional(u"Tamso could not process the meeting (HTTP %1)."_s.arg(status)));
    // One request also means that the redirected call was not tried again.
    QCOMPARE(m_fixture->server.requests().size(), 1);
    QCOMPARE(elsewhere.requests().size(), 0);
}

void TestVoiceMeetingsAPI::emptyAnswers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("error"); // empty: success

    QTest::newRow("upload") << u"upload"_s << QString();
    QTest::newRow("usage") << u"usage"_s << invalidResponse;
    QTest::newRow("report") << u"report"_s << invalidResponse;
    QTest::newRow("upcoming") << u"upcoming"_s << invalidResponse;
    QTest::newRow("analyze") << u"analyze"_s << invalidResponse;
}

// 204 with nothing in it: enough for an upload, not for an answer that must be read.
void TestVoiceMeetingsAPI::emptyAnswers()
{
    QFETCH(QString, operation);
    QFETCH(QString, error);

    QVERIFY(m_fixture->start());
    m_fixture->server.setAnswer({204, QByteArray()});
    VoiceMeetingsAPI& api = *m_fixture->api;
    // One coroutine wraps all five operations, whose results have different types. Returned values
    // are dropped, because only success or failure matters here.
    const auto outcome = TaskTesting::await([&]() -> QCoro::Task<bool> {
        if (operation == "upload"_L1)
            co_await api.upload(sampleRecord());
        else if (operation == "usage"_L1)
            co_await api.usage();
        else if (operation == "report"_L1)
            co_await api.reportUsage(5);
        else if (operation == "upcoming"_L1)
            co_await api.upcoming();
        else
            co_await api.analyze(u"t"_s, {}, std::nullopt, u"T"_s, std::nullopt);
        co_return true;
    }());
    // With no exception there is no description, so the upload row expects nullopt. An empty
    // string would not match it.
    QCOMPARE(outcome.errorDescription(), error.isEmpty() ? std::nullopt : std::optional(error));
    if (!error.isEmpty())
        QVERIFY(outcome.threw<VoiceMeetingsError>());
}

void TestVoiceMeetingsAPI::oversizedAnswersAreNotRead()
{
    QVERIFY(m_fixture->start());
    QByteArray body = R"({"meetings":[]})";
    // The spaces go in after the opening brace, where JSON allows them, so the body stays valid
    // and only its size can make it fail. It is 15 bytes over the limit: the padding alone equals
    // maximumAnswerSize, and {"meetings":[]} adds 15.
    body.insert(1, QByteArray(VoiceMeetingsAPI::maximumAnswerSize, ' '));
    ScriptedAnswer answer {200, body};
    // With no length announced, the client cannot refuse from the header and has to notice the
    // excess while the data arrives.
    answer.announceLength = false;
    m_fixture->server.setAnswer(answer);

    const auto outcome = TaskTesting::await(m_fixture->api->upcoming());
    QCOMPARE(outcome.errorDescription(), std::optional(invalidResponse));
}

void TestVoiceMeetingsAPI::upcomingDecoding_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QList<CalendarMeeting>>>("meetings"); // none: invalidResponse

    // The title is fixed here and in the JSON that one() builds; the two must agree or every
    // successful row fails.
    const auto meeting = [](QString id, std::optional<QString> person, std::optional<QString> company, QDateTime at) {
        CalendarMeeting result;
        result.id = std::move(id);
        result.title = u"Intro"_s;
        result.person = std::move(person);
        result.company = std::move(company);
        result.meetingAt = std::move(at);
        return std::optional(QList {result});
    };
    // A failed call has no value either, so the test can compare this empty optional directly with
    // outcome.value.
    const std::optional<QList<CalendarMeeting>> fails;
    // Puts the given members after a fixed id and title and closes the brackets. The text passed
    // in must hold at least one member and no trailing comma.
    const auto one = [](const char* members) {
        return QByteArray(R"({"meetings":[{"id":"m1","title":"Intro",)") + members + "}]}";
    };
    QTest::newRow("person null, company absent") << one(R"("person":null,"meeting_at":"2024-03-05T15:07:09Z")")
                                                 << meeting(u"m1"_s, std::nullopt, std::nullopt, utc(15, 7, 9));
    QTest::newRow("person and company") << one(R"("person":"Ana","company":"Acme","meeting_at":"2024-03-05T15:07:09Z")")
                                        << meeting(u"m1"_s, u"Ana"_s, u"Acme"_s, utc(15, 7, 9));
    // ".5" is a fraction of a second, 500 ms, not 5 ms.
    QTest::newRow("a fraction") << one(R"("meeting_at":"2024-03-05T15:07:09.5Z")")
                                << meeting(u"m1"_s, std::nullopt, std::nullopt, utc(15, 7, 9, 500));
    // The offset is taken off to get UTC: 15:07:09.123 at +01:00 is 14:07:09.123. The negative
    // offset below is added instead, 10:07:09 at -05:00 being 15:07:09.
    QTest::newRow("an offset") << one(R"("meeting_at":"2024-03-05T15:07:09.123+01:00")")
                               << meeting(u"m1"_s, std::nullopt, std::nullopt, utc(14, 7, 9, 123));
    QTest::newRow("a negative offset") << one(R"("meeting_at":"2024-03-05T10:07:09-05:00")")
                                       << meeting(u"m1"_s, std::nullopt, std::nullopt, utc(15, 7, 9));
    // Without a zone the text does not name one moment, so it is refused and not read as local
    // time or UTC.
    QTest::newRow("no zone") << one(R"("meeting_at":"2024-03-05T15:07:09")") << fails;
    QTest::newRow("a date alone") << one(R"("meeting_at":"2024-03-05")") << fails;
    QTest::newRow("February 30th") << one(R"("meeting_at":"2024-02-30T15:07:09Z")") << fails;
    QTest::newRow("offset of 24 hours") << one(R"("meeting_at":"2024-03-05T15:07:09+24:00")") << fails;
    QTest::newRow("a number") << one(R"("meeting_at":1709651229)") << fails;
    QTest::newRow("no meeting_at") << one(R"("person":"Ana")") << fails;
    // Person may be null or absent, but a value of another type is an error and is not treated as
    // absent.
    QTest::newRow("person a number") << one(R"("person":5,"meeting_at":"2024-03-05T15:07:09Z")") << fails;
    QTest::newRow("no meetings") << QByteArray(R"({"items":[]})") << fails;
    QTest::newRow("not JSON") << QByteArray("<html/>") << fails;
    // One bad meeting fails the whole list.
    QTest::newRow("second one bad") << QByteArray(
        R"({"meetings":[{"id":"a","title":"A","meeting_at":"2024-03-05T15:07:09Z"},)"
        R"({"id":"b","title":"B"}]})")
                                    << fails;
}

void TestVoiceMeetingsAPI::upcomingDecoding()
{
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QList<CalendarMeeting>>, meetings);

    QVERIFY(m_fixture->start());
    m_fixture->server.setAnswer({200, body});
    const auto outcome = TaskTesting::await(m_fixture->api->upcoming());
    QCOMPARE(outcome.value, meetings);
    if (!meetings)
        QCOMPARE(outcome.errorDescription(), std::optional(invalidResponse));
}

void TestVoiceMeetingsAPI::analyzeDecoding_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<MeetingAnalysis>>("notes"); // generatedAt left out; none: invalidResponse

    MeetingAnalysis summaryOnly;
    summaryOnly.summary = u"S"_s;
    MeetingAnalysis full = summaryOnly;
    full.actions = {u"a"_s};
    full.objections = {u"o1"_s, u"o2"_s};
    full.suggestions = {};
    full.language = u"de"_s;
    const std::optional<MeetingAnalysis> fails;
    QTest::newRow("only summary") << QByteArray(R"({"summary":"S"})") << std::optional(summaryOnly);
    // A null member counts as absent and gives the same notes as the row above.
    QTest::newRow("nulls") << QByteArray(R"({"summary":"S","actions":null,"language":null})")
                           << std::optional(summaryOnly);
    QTest::newRow("everything") << QByteArray(
        R"({"summary":"S","actions":["a"],"objections":["o1","o2"],"suggestions":[],"language":"de"})")
                                << std::optional(full);
    // The summary is the one member that must be there; the first row shows that it is also
    // enough.
    QTest::newRow("no summary") << QByteArray(R"({"actions":[]})") << fails;
    // One wrong entry fails the whole answer; the entry is not skipped.
    QTest::newRow("a number in a list") << QByteArray(R"({"summary":"S","actions":[1]})") << fails;
    QTest::newRow("language a number") << QByteArray(R"({"summary":"S","language":1})") << fails;
}

void TestVoiceMeetingsAPI::analyzeDecoding()
{
    QFETCH(QByteArray, body);
    QFETCH(std::optional<MeetingAnalysis>, notes);

    QVERIFY(m_fixture->start());
    // The answer carries no time, so generatedAt must come from the clock. The fixture's clock
    // stands at 09:00:00, and 90 seconds later gives the 09:01:30 expected below; a time taken
    // before the advance would not match.
    m_fixture->clock.advance(90s);
    m_fixture->server.setAnswer({200, body});
    const auto outcome =
        TaskTesting::await(m_fixture->api->analyze(u"t"_s, {}, u"en"_s, u"T"_s, std::optional(u"Ana"_s)));
    if (!notes) {
        QCOMPARE(outcome.errorDescription(), std::optional(invalidResponse));
        return;
    }
    QVERIFY2(outcome.value, qPrintable(outcome.errorDescription().value_or(QString())));
    notes->generatedAt = utc(9, 1, 30);
    QCOMPARE(*outcome.value, *notes);
    const QJsonObject sent = bodyOf(m_fixture->server.requests().constFirst());
    QCOMPARE(sent.value("language_hint"_L1), QJsonValue(u"en"_s));
    QCOMPARE(sent.value("host_speaker"_L1), QJsonValue(u"Ana"_s));
}

void TestVoiceMeetingsAPI::uploadBody_data()
{
    QTest::addColumn<MeetingRecord>("record");
    QTest::addColumn<QJsonObject>("expected");

    const MeetingRecord plain = sampleRecord();
    // Fractions of a second are cut off, not rounded: 15:07:09.750 is sent as 15:07:09 and
    // 15:08:09.650 as 15:08:09. The duration comes from the full times, 59.9 s cut to 59, although
    // the two sent times lie 60 s apart. Labels in the transcript and talk_ratio use the trimmed
    // name, or "Speaker 2" where it is blank, while speaker_names goes out untouched, white space
    // included. An unknown language is sent as "".
    const QJsonObject plainBody {
        {u"client_meeting_id"_s, u"8f14e45f-ceea-4e7a-9c5e-0c1f3e9e2b6a"_s},
        {u"title"_s, u"Weekly"_s},
        {u"started_at"_s, u"2024-03-05T15:07:09Z"_s},
        {u"ended_at"_s, u"2024-03-05T15:08:09Z"_s},
        {u"duration_seconds"_s, 59},
        {u"language"_s, u""_s},
        {u"source"_s, u"calendar"_s},
        {u"transcript"_s, u"Ana: Hello\nSpeaker 2: Hi"_s},
        {u"speaker_names"_s, QJsonObject {{u"1"_s, u"  Ana \n"_s}, {u"2"_s, u"   "_s}}},
        {u"talk_ratio"_s,
         QJsonArray {
             QJsonObject {{u"speaker"_s, u"Ana"_s}, {u"share"_s, 0.75}, {u"seconds"_s, 3.0}},
             QJsonObject {{u"speaker"_s, u"Speaker 2"_s}, {u"share"_s, 0.25}, {u"seconds"_s, 1.0}},
         }},
    };
    // The comparison is of whole objects, so it also proves that analysis and calendar_meeting_id
    // are left out when the record has none.
    QTest::newRow("no notes, no appointment") << plain << plainBody;

    MeetingRecord withNotes = plain;
    // The end lies 5 s before the start, as after a clock change. It is sent as it is, 15:07:04,
    // but the duration becomes 0 and not -5.
    withNotes.endedAt = plain.startedAt.addSecs(-5);
    withNotes.languageCode = u"en"_s;
    withNotes.calendarMeetingID = u"appt-7"_s;
    // Speaker 3 has no entry in speakerNames and so is sent as "Speaker 3". It also speaks first
    // and comes first in the expected talk_ratio: the order follows the turns, not the keys.
    withNotes.segments = {segment(u"3"_s, 0, 1000, u"a"_s), segment(u"1"_s, 1000, 3000, u"b"_s)};
    MeetingAnalysis notes;
    notes.summary = u"S"_s;
    notes.actions = {u"a"_s};
    // Set on purpose but missing from the expected analysis: the time the notes were made is not
    // sent.
    notes.generatedAt = utc(16, 0, 0);
    withNotes.analysis = notes;
    QJsonObject notesBody = plainBody;
    notesBody[u"ended_at"_s] = u"2024-03-05T15:07:04Z"_s;
    notesBody[u"duration_seconds"_s] = 0;
    notesBody[u"language"_s] = u"en"_s;
    notesBody[u"calendar_meeting_id"_s] = u"appt-7"_s;
    // Turns of 1 s and 2 s out of 3 s. Doubles are compared exactly, hence the divisions and not
    // rounded figures such as 0.333.
    notesBody[u"talk_ratio"_s] = QJsonArray {
        QJsonObject {{u"speaker"_s, u"Speaker 3"_s}, {u"share"_s, 1.0 / 3.0}, {u"seconds"_s, 1.0}},
        QJsonObject {{u"speaker"_s, u"Ana"_s}, {u"share"_s, 2.0 / 3.0}, {u"seconds"_s, 2.0}},
    };
    // Inside analysis nothing is left out: lists without entries are sent as [] and an unset
    // language as "".
    notesBody[u"analysis"_s] = QJsonObject {
        {u"summary"_s, u"S"_s},           {u"actions"_s, QJsonArray {u"a"_s}},
        {u"objections"_s, QJsonArray {}}, {u"suggestions"_s, QJsonArray {}},
        {u"language"_s, u""_s},
    };
    QTest::newRow("notes, appointment, end before start") << withNotes << notesBody;

    MeetingRecord silent = plain;
    // With no turns the total talking time is 0, so there are no shares to work out. The member is
    // still sent, as an empty array.
    silent.segments.clear();
    QJsonObject silentBody = plainBody;
    silentBody[u"talk_ratio"_s] = QJsonArray {};
    QTest::newRow("no turns") << silent << silentBody;
}

void TestVoiceMeetingsAPI::uploadBody()
{
    QFETCH(MeetingRecord, record);
    QFETCH(QJsonObject, expected);

    // A static call that needs no server, so a wrong body shows up here before any network is
    // involved.
    QCOMPARE(VoiceMeetingsAPI::uploadBody(record), expected);

    // And that is what the service receives.
    QVERIFY(m_fixture->start());
    m_fixture->server.setAnswer({200, "{}"});
    const auto outcome = TaskTesting::await([&]() -> QCoro::Task<bool> {
        co_await m_fixture->api->upload(record);
        co_return true;
    }());
    QVERIFY2(outcome.value, qPrintable(outcome.errorDescription().value_or(QString())));
    QCOMPARE(m_fixture->server.violations(), QStringList());
    QCOMPARE(bodyOf(m_fixture->server.requests().constFirst()), expected);
}

void TestVoiceMeetingsAPI::reportedSecondsAreRounded_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("sent");

    // Halves go away from zero: 59.5 gives 60, 2.5 gives 3 and -2.5 gives -3. Rounding halves to
    // the even number would give 2 for 2.5.
    QTest::newRow("59.5") << 59.5 << qint64(60);
    QTest::newRow("2.4") << 2.4 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(3);
    QTest::newRow("-2.5") << -2.5 << qint64(-3);
    // A large count must be written out in plain digits, with neither a fraction nor an exponent.
    QTest::newRow("ten years") << 315576000.4 << qint64(315576000);
}

void TestVoiceMeetingsAPI::reportedSecondsAreRounded()
{
    QFETCH(double, seconds);
    QFETCH(qint64, sent);

    QVERIFY(m_fixture->start());
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; read through one it would become
    // 9007199254740992. The comparison below therefore shows that the numbers are read as 64-bit
    // integers.
    m_fixture->server.setAnswer({200, R"({"used_seconds":9007199254740993,"cap_seconds":0,"unlimited":true})"});
    const auto outcome = TaskTesting::await(m_fixture->api->reportUsage(seconds));
    QCOMPARE(outcome.value, std::optional(MeetingBudget {9007199254740993, 0, true}));
    QCOMPARE(m_fixture->server.violations(), QStringList());
    // Compared byte for byte, since parsing the body first would hide a number sent as 60.0 or
    // 6e1.
    QCOMPARE(m_fixture->server.requests().constFirst().body, "{\"seconds\":"_ba + QByteArray::number(sent) + "}");
}

void TestVoiceMeetingsAPI::secondsWithoutAWholeNumberSendNothing_data()
{
    QTest::addColumn<double>("seconds");

    QTest::newRow("NaN") << std::nan("");
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    // The first double above the qint64 range, whose largest value is 2^63 - 1. Converting it to
    // qint64 would be undefined behaviour in C++, so it has to be caught beforehand, like NaN and
    // the infinities.
    QTest::newRow("2^63") << 9223372036854775808.0;
}

void TestVoiceMeetingsAPI::secondsWithoutAWholeNumberSendNothing()
{
    QFETCH(double, seconds);

    QVERIFY(m_fixture->start());
    const auto outcome = TaskTesting::await(m_fixture->api->reportUsage(seconds));
    // The error is about the value and arises before anything is sent, hence an EncodingError and
    // not a VoiceMeetingsError.
    QVERIFY(outcome.threw<EncodingError>());
    QCOMPARE(m_fixture->server.requests().size(), 0);
}

// Nothing ever comes back, not even the TLS handshake.
void TestVoiceMeetingsAPI::silentServerTimesOut()
{
    QVERIFY(m_fixture->start());
    LoopbackSilentListener silent;
    QVERIFY(silent.listen());
    m_fixture->settings->setTokenEndpoint(u"https://127.0.0.1:%1/dictation-token"_s.arg(silent.port()));

    // Started without waiting for the end, because the request can only time out once the test
    // itself moves the clock.
    const auto usage = startTask(m_fixture->api->usage());
    // The connection must be accepted before the clock moves, so that the request is known to be
    // under way. The 10000 here is real milliseconds; the request's own limit runs on the
    // fixture's clock.
    QVERIFY(QTest::qWaitFor([&] { return silent.acceptedCount() > 0; }, 10000));
    m_fixture->clock.advance(VoiceMeetingsAPI::requestTimeout - 1ms);
    // Real time for the event loop to deliver a timeout that came too early. Without this pause
    // the next check could pass just because nothing had been processed yet.
    QTest::qWait(100);
    QVERIFY(!usage->finished);

    // The clock has now moved by exactly requestTimeout, and reaching the limit is enough to end
    // the request.
    m_fixture->clock.advance(1ms);
    QVERIFY(QTest::qWaitFor([&] { return usage->finished; }, 10000));
    QVERIFY(usage->errorAs<NetworkError>());
    QCOMPARE(usage->errorAs<NetworkError>()->description(), u"The request timed out."_s);
}

// A network manager that goes while a request is out (as at quit) deletes the
// reply unfinished: the request ends as cancelled instead of waiting for ever.
void TestVoiceMeetingsAPI::aRequestEndsWithItsNetwork()
{
    QVERIFY(m_fixture->start());
    LoopbackSilentListener silent;
    QVERIFY(silent.listen());
    m_fixture->settings->setTokenEndpoint(u"https://127.0.0.1:%1/dictation-token"_s.arg(silent.port()));
    // A network manager of the test's own, so that it can be destroyed while the fixture stays
    // whole. It is given the authority of the shared loopback certificate.
    auto network = std::make_unique<TrustingNetworkAccessManager>(QList {LoopbackTls::shared()->authority});
    // The client works with this manager but does not own it, so after network.reset() below it
    // must not be asked to send anything more.
    VoiceMeetingsAPI api(*network, *m_fixture->settings, m_fixture->keychain, m_fixture->clock, m_fixture->clock);

    const auto usage = startTask(api.usage());
    QVERIFY(QTest::qWaitFor([&] { return silent.acceptedCount() > 0; }, 10000));
    QVERIFY(!usage->finished);
    // No event loop runs between this line and the next, so the task has to finish inside reset()
    // itself.
    network.reset();
    QVERIFY(usage->finished);
    QVERIFY(usage->errorAs<NetworkError>());
    QCOMPARE(usage->errorAs<NetworkError>()->description(), u"Operation canceled"_s);
}

TAMSO_TEST_GUILESS_MAIN(TestVoiceMeetingsAPI)
#include "TestVoiceMeetingsAPI.moc"
