/*
 * Runs the provider's mint from stored settings to a parsed answer and checks the key, the
 * websocket URL, the headers sent and the error texts. init() rebuilds the servers, secrets and
 * virtual clock before each test row. A test then fills m_stored, scripts a server's answer,
 * mints, and compares the outcome with the requests the servers recorded. sources() gives the
 * provider closures that read m_stored when called, so the values must be set before the mint
 * starts. First-trial marks are counted on the side, because they depend on which credential was
 * sent and on the status that came back.
 */
#include "LoopbackHttpsServer.h"
#include "LoopbackProxy.h"
#include "LoopbackTls.h"
#include "StartedTask.h"
#include "TaskOutcome.h"
#include "TestMain.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/TamsoInstallationIdentity.h"
#include "platform/DecodingError.h"
#include "platform/NetworkError.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/VirtualClock.h"
#include "speech/CredentialError.h"
#include "speech/SonioxCredentialProvider.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Mints against loopback HTTPS servers standing in for the maker's token
// endpoint and the vendor's EU and global REST hosts.
class TestSonioxCredentialProvider : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of the tests. If it fails, Qt Test runs none of them, which is why init()
    // can dereference LoopbackTls::shared() without a check.
    void initTestCase();
    void init();

    // Qt Test finds a slot's rows by name: the _data slot fills the table, then the slot of the
    // same name runs once per row, with init() before each.
    void validation_data();
    void validation();
    void tokenEndpointRequest_data();
    void tokenEndpointRequest();
    void tokenEndpointAnswer_data();
    void tokenEndpointAnswer();
    void refusedBeforeAnyRequest_data();
    void refusedBeforeAnyRequest();
    void vendorRegion_data();
    void vendorRegion();
    void vendorRefusal();
    void transportFailure_data();
    void transportFailure();
    void redirectsAreRefused_data();
    void redirectsAreRefused();
    void valuesUnfitForAHeaderAreRefused_data();
    void valuesUnfitForAHeaderAreRefused();
    void answersAreSizeBounded_data();
    void answersAreSizeBounded();
    void slowAnswersTimeOut_data();
    void slowAnswersTimeOut();
    void requestsGoThroughTheSystemProxy_data();
    void requestsGoThroughTheSystemProxy();

private:
    // Settings and secrets as the user has them; the mint reads them through sources().
    struct Stored
    {
        // askedServer() relies on this default: a mint without an endpoint goes to the EU vendor
        // only while the region is exactly "eu".
        QString region = u"eu"_s;
        // Empty or all blanks means no stored endpoint. The mint then takes
        // m_defaultTokenEndpoint, and if that is empty too, asks the vendor with the master key.
        QString tokenEndpoint;
        // Absent and empty are expected to act alike: the endpoint is then sent the installation
        // identifier instead of a bearer token.
        std::optional<QString> accountToken;
        std::optional<QString> masterKey;
        // A count and not a flag, so that marking twice for one mint would show up as 2.
        int firstTrialMarks = 0;
        // Starts true and is and-ed at each mark, so a single mark from another thread leaves it
        // false. With no marks it stays true and proves nothing by itself.
        bool firstTrialMarkedOnMainThread = true;
    };

    // The closures capture this and read m_stored late; they are usable only as long as the test
    // object lives.
    SpeechCredentialSources sources();
    SpeechServiceConfiguration configuration() const;
    SonioxCredentialProvider provider(std::optional<QString> purpose = std::nullopt);
    // Waits until the mint has ended, so the outcome holds either a value or an error on return. A
    // test that must move the clock meanwhile uses startTask() instead.
    TaskOutcome<SonioxTemporaryCredential> mint(std::optional<QString> purpose = std::nullopt);
    // Reads all three servers, so it must not be called once transportFailure() has reset
    // m_endpoint.
    int requestCount() const;
    // The token endpoint, or the EU vendor that a mint without one asks.
    LoopbackHttpsServer& askedServer(bool viaEndpoint);

    std::unique_ptr<LoopbackTokenEndpoint> m_endpoint;
    std::unique_ptr<LoopbackSpeechVendor> m_vendorEU;
    std::unique_ptr<LoopbackSpeechVendor> m_vendorGlobal;
    // Trusts the certificates in the list it is built with. transportFailure() replaces it with
    // one built from an empty list.
    std::unique_ptr<TrustingNetworkAccessManager> m_network;
    // Where the installation's identifier comes from: an earlier version's
    // keychain item, moved into the identifier file at the first request.
    std::unique_ptr<FakeSecretStore> m_secrets;
    // Built from m_secrets and used to build m_installation. Members are destroyed in reverse
    // order of declaration, so at the end each goes before the one it was built from.
    std::unique_ptr<KeychainStore> m_keychain;
    // Times the requests; real time passes only for the servers.
    std::unique_ptr<VirtualClock> m_clock;
    // One directory for the whole run, unlike the members that init() creates anew; init() has to
    // delete the identifier file in it by hand.
    QTemporaryDir m_data;
    std::unique_ptr<TamsoInstallationIdentity> m_installation;
    Stored m_stored;
    // The built-in endpoint that stands in when the stored one is empty. configuration() copies
    // it, so set it before the provider is made.
    QString m_defaultTokenEndpoint;
};

namespace {

// Given to both vendor servers in init() and stored by the tests that take the vendor way, so that
// both sides hold the same key.
const QString masterKey = u"master-key-1"_s;
const QString accountToken = u"vdk_0123456789abcdefghijklmnopqrstuvwxyz"_s;
// The realtime hosts are compared but not contacted: the mint puts them into the websocket URL
// when the answer brings none.
const QString realtimeHostEU = u"stt-rt.eu.example.test"_s;
const QString realtimeHostGlobal = u"stt-rt.example.test"_s;

} // namespace

void TestSonioxCredentialProvider::initTestCase()
{
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
}

void TestSonioxCredentialProvider::init()
{
    m_endpoint = std::make_unique<LoopbackTokenEndpoint>();
    m_vendorEU = std::make_unique<LoopbackSpeechVendor>(masterKey);
    m_vendorGlobal = std::make_unique<LoopbackSpeechVendor>(masterKey);
    // The servers listen before anything asks for their addresses, which the tests put into the
    // settings and the configuration. A failure ends init() here and the row does not run.
    QVERIFY2(m_endpoint->listen(), qPrintable(m_endpoint->error()));
    QVERIFY2(m_vendorEU->listen(), qPrintable(m_vendorEU->error()));
    QVERIFY2(m_vendorGlobal->listen(), qPrintable(m_vendorGlobal->error()));
    m_network = std::make_unique<TrustingNetworkAccessManager>(QList {LoopbackTls::shared()->authority});
    // Back to region "eu", no endpoint, no credentials and no marks.
    m_stored = Stored();
    m_secrets = std::make_unique<FakeSecretStore>();
    // Stored in capitals on purpose: tokenEndpointRequest() expects the lower-case form in the
    // header, which shows that the identifier is converted on the way.
    m_secrets->seed(KeychainAccount::installationId, "8F14E45F-CEEA-4E7A-9C5E-0C1F3E9E2B6A");
    m_keychain = std::make_unique<KeychainStore>(*m_secrets);
    m_clock = std::make_unique<VirtualClock>();
    // The file would survive from the row before, and the identifier would then come from it
    // instead of from the keychain item seeded above. When there is no file, remove() returns
    // false, which does not matter here.
    QFile::remove(m_data.filePath(u"installation-id"_s));
    m_installation =
        std::make_unique<TamsoInstallationIdentity>(m_data.filePath(u"installation-id"_s), *m_keychain, *m_clock);
    m_defaultTokenEndpoint.clear();
}

SpeechCredentialSources TestSonioxCredentialProvider::sources()
{
    return SpeechCredentialSources {
        .region = [this] { return m_stored.region; },
        .storedTokenEndpoint = [this] { return m_stored.tokenEndpoint; },
        // Copied before co_return, which g++ 12 moves from.
        .accountToken = [this]() -> QCoro::Task<std::optional<QString>> {
            // The local copy is what gets returned, so m_stored keeps its token for a later read
            // in the same test.
            const std::optional<QString> token = m_stored.accountToken;
            co_return token;
        },
        .masterKey = [this]() -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> key = m_stored.masterKey;
            co_return key;
        },
        .installationIdentifier = [this] { return m_installation->identifier(); },
        .markFirstTrialUsed =
            [this] {
                ++m_stored.firstTrialMarks;
                // The thread of the application object is the main thread. The &= keeps an earlier
                // false, whatever later marks do.
                m_stored.firstTrialMarkedOnMainThread &=
                    QThread::currentThread() == QCoreApplication::instance()->thread();
            },
    };
}

SpeechServiceConfiguration TestSonioxCredentialProvider::configuration() const
{
    // The REST hosts are the loopback servers' authorities, without a scheme, while the realtime
    // hosts are made-up names. The result is a plain value, so a test can change one host in its
    // copy, as the proxy test does.
    return SpeechServiceConfiguration {
        .restHostGlobal = m_vendorGlobal->authority(),
        .restHostEU = m_vendorEU->authority(),
        .realtimeHostGlobal = realtimeHostGlobal,
        .realtimeHostEU = realtimeHostEU,
        .defaultTokenEndpoint = m_defaultTokenEndpoint,
    };
}

SonioxCredentialProvider TestSonioxCredentialProvider::provider(std::optional<QString> purpose)
{
    // The network manager and the clock are passed as the objects the test holds, so both must
    // stay in place while a mint runs. A test that wants another manager swaps it before calling
    // this.
    return SonioxCredentialProvider(sources(), configuration(), *m_network, *m_clock, std::move(purpose));
}

TaskOutcome<SonioxTemporaryCredential> TestSonioxCredentialProvider::mint(std::optional<QString> purpose)
{
    // The provider is a temporary: the mint must not depend on it outliving the call.
    return TaskTesting::await(provider(std::move(purpose)).mint());
}

int TestSonioxCredentialProvider::requestCount() const
{
    // The sizes are qsizetype; the cast gives the int that QCOMPARE needs to match the tests' int
    // columns.
    return int(m_endpoint->requests().size() + m_vendorEU->requests().size() + m_vendorGlobal->requests().size());
}

LoopbackHttpsServer& TestSonioxCredentialProvider::askedServer(bool viaEndpoint)
{
    if (viaEndpoint)
        return *m_endpoint;
    return *m_vendorEU;
}

// The rows fix the order in which a refusal finds its text: a known code first, then the message,
// then an unknown code turned into words, and last the plain HTTP text with the status.
void TestSonioxCredentialProvider::validation_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("message"); // absent: the answer passes

    // Absent means that validate() returns. That differs from a present but empty string, which
    // stands for a refusal with an empty description.
    const std::optional<QString> passes;
    const QString failed403 = u"Speech authentication failed (HTTP 403)."_s;
    // The status alone decides: 200 passes although the body names an error, and 299 passes with
    // no body at all.
    QTest::newRow("200 passes") << 200 << QByteArray(R"({"error":"quota_gone"})") << passes;
    QTest::newRow("299 passes") << 299 << QByteArray() << passes;
    // This code is known but has an empty text, and the refusal keeps it empty. Falling back to
    // the HTTP text here would fail the row.
    QTest::newRow("known code with an empty text")
        << 403 << QByteArray(R"({"error":"daily_limit_reached"})") << std::optional(QString());
    QTest::newRow("known code with a text")
        << 403 << QByteArray(R"({"error":"access_check_failed"})")
        << std::optional(u"Tamso could not verify access. Try again in a moment."_s);
    QTest::newRow("known code wins over the message")
        << 403 << QByteArray(R"({"error":"access_check_failed","message":"m"})")
        << std::optional(u"Tamso could not verify access. Try again in a moment."_s);
    // Underscores become blanks and each word gets one capital: "quota_gone" gives "Quota Gone".
    // The next row shows that the other letters are lowered, "RATE_LIMIT" giving "Rate Limit".
    QTest::newRow("unknown code") << 403 << QByteArray(R"({"error":"quota_gone"})") << std::optional(u"Quota Gone"_s);
    QTest::newRow("unknown code in capitals")
        << 403 << QByteArray(R"({"error":"RATE_LIMIT"})") << std::optional(u"Rate Limit"_s);
    QTest::newRow("message wins over an unknown code")
        << 403 << QByteArray(R"({"error":"quota_gone","message":"m"})") << std::optional(u"m"_s);
    // An empty message still counts as a message, so the description is empty and not the HTTP
    // text.
    QTest::newRow("empty message") << 403 << QByteArray(R"({"message":""})") << std::optional(QString());
    // A code of the wrong type is passed over, as if the member were missing, and does not turn
    // into an error of its own.
    QTest::newRow("code that is not a string") << 403 << QByteArray(R"({"error":5})") << std::optional(failed403);
    QTest::newRow("HTML") << 403 << QByteArray("<html><body>Forbidden</body></html>") << std::optional(failed403);
    // The code sits inside an array, not in a top-level object, so it is not looked for.
    QTest::newRow("JSON array") << 403 << QByteArray(R"([{"error":"quota_gone"}])") << std::optional(failed403);
    QTest::newRow("empty body") << 500 << QByteArray() << std::optional(u"Speech authentication failed (HTTP 500)."_s);
}

// Calls the static check directly, so no server or stored setting plays a part.
void TestSonioxCredentialProvider::validation()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, message);

    try {
        SonioxCredentialProvider::validate(status, body);
        // Reached only when validate() did not throw, which is right just for rows without an
        // expected message.
        QVERIFY2(!message, "the answer passed");
    } catch (const CredentialError& error) {
        // Must come before the comparison below, which dereferences the optional.
        QVERIFY2(message, "the answer was refused");
        QCOMPARE(error.kind(), CredentialError::Kind::Rejected);
        QCOMPARE(error.description(), *message);
    }
}

// Each row pairs what is stored with the headers the endpoint should receive. An account token
// excludes the installation header and the trial mark; without one, both are expected.
void TestSonioxCredentialProvider::tokenEndpointRequest_data()
{
    QTest::addColumn<std::optional<QString>>("storedAccountToken");
    QTest::addColumn<std::optional<QString>>("purpose");
    QTest::addColumn<bool>("fromDefaultEndpoint");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("installation");
    QTest::addColumn<QByteArray>("purposeHeader");
    QTest::addColumn<int>("firstTrialMarks");

    const std::optional<QString> none;
    const QByteArray bearer = "Bearer "_ba + accountToken.toUtf8();
    // Kept in capitals in the keychain, sent in lower case.
    const QByteArray installation = "8f14e45f-ceea-4e7a-9c5e-0c1f3e9e2b6a";
    // The account is known, so no trial is counted: a bearer header, no installation header and 0
    // marks.
    QTest::newRow("account, dictation") << std::optional(accountToken) << none << false << bearer << QByteArray()
                                        << QByteArray() << 0;
    QTest::newRow("account, meeting") << std::optional(accountToken) << std::optional(u"meeting"_s) << false << bearer
                                      << QByteArray() << "meeting"_ba << 0;
    // No account token: the Authorization header is left out, the installation identifier
    // identifies the caller, and the accepted mint counts as 1 mark.
    QTest::newRow("installation") << none << none << false << QByteArray() << installation << QByteArray() << 1;
    QTest::newRow("empty account token counts as none")
        << std::optional(QString()) << none << false << QByteArray() << installation << QByteArray() << 1;
    QTest::newRow("installation, meeting")
        << none << std::optional(u"meeting"_s) << false << QByteArray() << installation << "meeting"_ba << 1;
    // An empty purpose acts like an absent one. The comparison cannot tell a missing header from
    // an empty one, as both read as an empty value.
    QTest::newRow("empty purpose is not sent")
        << none << std::optional(QString()) << false << QByteArray() << installation << QByteArray() << 1;
    QTest::newRow("default endpoint stands in for an empty setting")
        << std::optional(accountToken) << none << true << bearer << QByteArray() << QByteArray() << 0;
}

void TestSonioxCredentialProvider::tokenEndpointRequest()
{
    QFETCH(std::optional<QString>, storedAccountToken);
    QFETCH(std::optional<QString>, purpose);
    QFETCH(bool, fromDefaultEndpoint);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, installation);
    QFETCH(QByteArray, purposeHeader);
    QFETCH(int, firstTrialMarks);

    m_stored.accountToken = storedAccountToken;
    m_stored.masterKey = masterKey; // never used while an endpoint is configured
    (fromDefaultEndpoint ? m_defaultTokenEndpoint : m_stored.tokenEndpoint) = m_endpoint->endpoint();
    // The ws_url names a host that is neither of the configured realtime hosts, so finding it in
    // the result proves that the answer's URL wins over the built one.
    m_endpoint->setAnswer({200, R"({"api_key":"temp-1","ws_url":"wss://rt.example.test/transcribe-websocket"})"});

    const auto outcome = mint(purpose);
    QVERIFY2(outcome.value, qPrintable(outcome.errorDescription().value_or(u"no error text"_s)));
    QCOMPARE(outcome.value->apiKey, u"temp-1"_s);
    QCOMPARE(outcome.value->webSocketURL, QUrl(u"wss://rt.example.test/transcribe-websocket"_s));

    // Exactly one request, and also the guard for constFirst() below, which needs a non-empty
    // list.
    QCOMPARE(m_endpoint->requests().size(), 1);
    QCOMPARE(m_endpoint->violations(), QStringList());
    const RecordedRequest& request = m_endpoint->requests().constFirst();
    // value_or() turns a missing header into an empty value, so a row's empty column means that
    // nothing was sent under that name.
    QCOMPARE(request.header("Authorization").value_or(QByteArray()), authorization);
    QCOMPARE(request.header("X-Tamso-Installation").value_or(QByteArray()), installation);
    QCOMPARE(request.header("X-Tamso-Purpose").value_or(QByteArray()), purposeHeader);
    // A master key is stored as well, yet the vendor hosts hear nothing: a configured endpoint
    // takes precedence over it.
    QCOMPARE(m_vendorEU->requests().size() + m_vendorGlobal->requests().size(), 0);
    QCOMPARE(m_stored.firstTrialMarks, firstTrialMarks);
    QVERIFY(m_stored.firstTrialMarkedOnMainThread);
}

void TestSonioxCredentialProvider::tokenEndpointAnswer_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("webSocketURL"); // empty when the mint fails
    QTest::addColumn<QString>("error");
    // Follows the status, not the outcome of the mint: a 2xx answer uses up the trial even when
    // its body is unusable, while a 403 or 502 does not.
    QTest::addColumn<bool>("firstTrialUsed");

    const QString eu = u"wss://"_s + realtimeHostEU + u"/transcribe-websocket"_s;
    const QString global = u"wss://"_s + realtimeHostGlobal + u"/transcribe-websocket"_s;
    const QByteArray keyOnly = R"({"api_key":"k","other":[1,2]})";
    QTest::newRow("eu without ws_url") << u"eu"_s << 200 << keyOnly << eu << QString() << true;
    // The region is compared with its case, so "EU" gets the global host like any value other than
    // "eu".
    QTest::newRow("EU is not eu") << u"EU"_s << 200 << keyOnly << global << QString() << true;
    QTest::newRow("us") << u"us"_s << 200 << keyOnly << global << QString() << true;
    // A JSON null falls back to the built URL, whereas the empty string a few rows down is an
    // invalid response.
    QTest::newRow("null ws_url counts as absent")
        << u"eu"_s << 201 << QByteArray(R"({"api_key":"k","ws_url":null})") << eu << QString() << true;
    QTest::newRow("ws_url of any scheme")
        << u"eu"_s << 200 << QByteArray(R"({"api_key":"k","ws_url":"ws://127.0.0.1:9/t"})") << u"ws://127.0.0.1:9/t"_s
        << QString() << true;
    QTest::newRow("empty ws_url") << u"eu"_s << 200 << QByteArray(R"({"api_key":"k","ws_url":""})") << QString()
                                  << u"The speech service returned an invalid credential response."_s << true;
    // "port" is not a number, so the text is no valid URL and the whole answer is refused,
    // although its key is fine.
    QTest::newRow("malformed ws_url") << u"eu"_s << 200 << QByteArray(R"({"api_key":"k","ws_url":"wss://host:port/x"})")
                                      << QString() << u"The speech service returned an invalid credential response."_s
                                      << true;
    // A missing key and a key of the wrong type have different texts: "it is missing" here, "isn't
    // in the correct format" in the next row. A body that is no JSON shares the latter.
    QTest::newRow("no api_key") << u"eu"_s << 200 << QByteArray(R"({"ws_url":"wss://h/t"})") << QString()
                                << u"The data couldn\u2019t be read because it is missing."_s << true;
    QTest::newRow("api_key not a string")
        << u"eu"_s << 200 << QByteArray(R"({"api_key":7})") << QString()
        << u"The data couldn\u2019t be read because it isn\u2019t in the correct format."_s << true;
    QTest::newRow("not JSON") << u"eu"_s << 200 << QByteArray("ok") << QString()
                              << u"The data couldn\u2019t be read because it isn\u2019t in the correct format."_s
                              << true;
    // Both expected strings are empty: the mint fails, and the known code's own text is the empty
    // one.
    QTest::newRow("refused") << u"eu"_s << 403 << QByteArray(R"({"error":"daily_limit_reached"})") << QString()
                             << QString() << false;
    QTest::newRow("server error") << u"eu"_s << 502 << QByteArray("Bad gateway") << QString()
                                  << u"Speech authentication failed (HTTP 502)."_s << false;
}

void TestSonioxCredentialProvider::tokenEndpointAnswer()
{
    QFETCH(QString, region);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, webSocketURL);
    QFETCH(QString, error);
    QFETCH(bool, firstTrialUsed);

    m_stored.region = region;
    // No account token is stored, so these mints identify themselves by installation, the case in
    // which the trial mark can be set.
    m_stored.tokenEndpoint = m_endpoint->endpoint();
    m_endpoint->setAnswer({status, body});

    const auto outcome = mint();
    // An empty expected URL selects the failure branch. The comparison there is against a present
    // optional, so an error with an empty text passes but a missing error does not.
    if (webSocketURL.isEmpty()) {
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.errorDescription(), std::optional(error));
    } else {
        QVERIFY2(outcome.value, qPrintable(outcome.errorDescription().value_or(u"no error text"_s)));
        QCOMPARE(outcome.value->apiKey, u"k"_s);
        QCOMPARE(outcome.value->webSocketURL.toString(), webSocketURL);
    }
    QCOMPARE(m_stored.firstTrialMarks, firstTrialUsed ? 1 : 0);
}

void TestSonioxCredentialProvider::refusedBeforeAnyRequest_data()
{
    QTest::addColumn<QString>("tokenEndpoint"); // %1: the endpoint's port
    QTest::addColumn<std::optional<QString>>("storedMasterKey");
    QTest::addColumn<QString>("error");

    // The rows with this text also have a usable master key: a malformed endpoint is an error and
    // does not fall back to the vendor.
    const QString invalidEndpoint = u"The temporary-key endpoint is not a valid HTTPS URL."_s;
    const QString missingCredential = u"Speech access is not configured for this computer."_s;
    const std::optional<QString> withMasterKey = masterKey;
    // Blanks around an address are not trimmed away, although a setting of nothing but blanks
    // counts as empty.
    QTest::newRow("leading blank") << u" https://127.0.0.1:%1/dictation-token"_s << withMasterKey << invalidEndpoint;
    QTest::newRow("http") << u"http://127.0.0.1:%1/dictation-token"_s << withMasterKey << invalidEndpoint;
    // The scheme is matched in lower case only, so this row is refused even though URL schemes are
    // otherwise case-insensitive.
    QTest::newRow("HTTPS in capitals") << u"HTTPS://127.0.0.1:%1/dictation-token"_s << withMasterKey << invalidEndpoint;
    QTest::newRow("no scheme") << u"127.0.0.1:%1/dictation-token"_s << withMasterKey << invalidEndpoint;
    QTest::newRow("not a URL") << u"https://127.0.0.1:%1/a b"_s << withMasterKey << invalidEndpoint;
    // Blanks mean no endpoint, so the mint turns to the vendor and finds no key. The next row gets
    // the same text with a key that is present but empty.
    QTest::newRow("blanks and no master key") << u" \t\n "_s << std::optional<QString>() << missingCredential;
    QTest::newRow("no endpoint, empty master key") << QString() << std::optional(QString()) << missingCredential;
}

void TestSonioxCredentialProvider::refusedBeforeAnyRequest()
{
    QFETCH(QString, tokenEndpoint);
    QFETCH(std::optional<QString>, storedMasterKey);
    QFETCH(QString, error);

    // arg() warns when a string has no placeholder, hence the test for "%1". The real port is
    // filled in so that a request sent by mistake would reach the server and be counted.
    m_stored.tokenEndpoint = tokenEndpoint.contains(u"%1"_s) ? tokenEndpoint.arg(m_endpoint->port()) : tokenEndpoint;
    m_stored.masterKey = storedMasterKey;

    const auto outcome = mint();
    QVERIFY(outcome.threw<CredentialError>());
    QCOMPARE(outcome.errorDescription(), std::optional(error));
    QCOMPARE(requestCount(), 0);
    QCOMPARE(m_stored.firstTrialMarks, 0);
}

void TestSonioxCredentialProvider::vendorRegion_data()
{
    QTest::addColumn<QString>("tokenEndpoint");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("eu");

    QTest::newRow("eu") << QString() << u"eu"_s << true;
    // The vendor's REST host follows the same exact match as the realtime host: anything but "eu"
    // is global, the empty region included.
    QTest::newRow("EU") << QString() << u"EU"_s << false;
    QTest::newRow("empty region") << QString() << QString() << false;
    QTest::newRow("endpoint of blanks takes the vendor way") << u"  \n"_s << u"eu"_s << true;
}

void TestSonioxCredentialProvider::vendorRegion()
{
    QFETCH(QString, tokenEndpoint);
    QFETCH(QString, region);
    QFETCH(bool, eu);

    m_stored.tokenEndpoint = tokenEndpoint;
    m_stored.region = region;
    m_stored.masterKey = masterKey;
    m_stored.accountToken = accountToken; // the vendor never sees it
    // The expected server is scripted and must get the one request; the other must get none. That
    // catches a mint that tries both regions.
    LoopbackSpeechVendor& expected = eu ? *m_vendorEU : *m_vendorGlobal;
    const LoopbackSpeechVendor& other = eu ? *m_vendorGlobal : *m_vendorEU;
    expected.setAnswer({201, R"({"api_key":"temp:vendor","expires_in_seconds":300})"});

    // A purpose is given, yet no purpose header may reach the vendor, as checked below: that
    // header is for the token endpoint.
    const auto outcome = mint(u"meeting"_s);
    QVERIFY2(outcome.value, qPrintable(outcome.errorDescription().value_or(u"no error text"_s)));
    QCOMPARE(outcome.value->apiKey, u"temp:vendor"_s);
    // The vendor's answer has no ws_url, so the host comes from the configuration and must match
    // the region of the REST host.
    QCOMPARE(outcome.value->webSocketURL.host(), eu ? realtimeHostEU : realtimeHostGlobal);

    QCOMPARE(expected.requests().size(), 1);
    QCOMPARE(expected.violations(), QStringList());
    QCOMPARE(expected.requests().constFirst().headerCount("X-Tamso-Purpose"), 0);
    QCOMPARE(other.requests().size(), 0);
    QCOMPARE(m_endpoint->requests().size(), 0);
    // A vendor mint runs on the user's own key, so it leaves the trial alone even though it
    // succeeds.
    QCOMPARE(m_stored.firstTrialMarks, 0);
}

void TestSonioxCredentialProvider::vendorRefusal()
{
    m_stored.masterKey = masterKey;
    // The vendor names its code in "error_type", not "error", so the description comes from the
    // message.
    m_vendorEU->setAnswer({401, R"({"error_type":"unauthenticated","message":"Invalid API key."})"});

    const auto outcome = mint();
    QVERIFY(outcome.threw<CredentialError>());
    QCOMPARE(outcome.errorDescription(), std::optional(u"Invalid API key."_s));
    QCOMPARE(m_vendorEU->violations(), QStringList());
    QCOMPARE(m_stored.firstTrialMarks, 0);
}

void TestSonioxCredentialProvider::transportFailure_data()
{
    QTest::addColumn<bool>("trustLoopback");
    QTest::addColumn<bool>("serverListening");

    // The certificate fails during the TLS handshake, before any HTTP is sent, which is why the
    // server records no request.
    QTest::newRow("untrusted certificate") << false << true;
    QTest::newRow("nothing listening") << true << false;
}

void TestSonioxCredentialProvider::transportFailure()
{
    QFETCH(bool, trustLoopback);
    QFETCH(bool, serverListening);

    // The address must be read before the reset below, since the second row destroys the server
    // and keeps only its URL.
    m_stored.tokenEndpoint = m_endpoint->endpoint();
    if (!trustLoopback)
        m_network = std::make_unique<TrustingNetworkAccessManager>(QList<QSslCertificate>());
    if (!serverListening)
        m_endpoint.reset();

    const auto outcome = mint();
    // A NetworkError, not a CredentialError, lets a caller tell an unreachable service from one
    // that refused. The text depends on the network stack, so the test asks only that there is
    // one.
    QVERIFY(outcome.threw<NetworkError>());
    QVERIFY(!outcome.errorDescription().value_or(QString()).isEmpty());
    // The pointer is null in the row where nothing listens.
    if (m_endpoint)
        QCOMPARE(m_endpoint->requests().size(), 0);
    QCOMPARE(m_stored.firstTrialMarks, 0);
}

void TestSonioxCredentialProvider::redirectsAreRefused_data()
{
    QTest::addColumn<bool>("viaEndpoint");
    QTest::addColumn<std::optional<QString>>("storedAccountToken");
    QTest::addColumn<int>("status");

    const std::optional<QString> none;
    // The rows mix statuses that keep the method and body when followed, 307 and 308, with 301 and
    // 302, where clients may change the request. All must end the same way.
    QTest::newRow("account token, 307") << true << std::optional(accountToken) << 307;
    QTest::newRow("account token, 308") << true << std::optional(accountToken) << 308;
    QTest::newRow("installation, 302") << true << none << 302;
    QTest::newRow("master key, 307") << false << none << 307;
    QTest::newRow("master key, 301") << false << none << 301;
}

// A redirect would carry the credential to wherever the answer points: it is a
// refusal, and the other place hears nothing.
void TestSonioxCredentialProvider::redirectsAreRefused()
{
    QFETCH(bool, viaEndpoint);
    QFETCH(std::optional<QString>, storedAccountToken);
    QFETCH(int, status);

    LoopbackTokenEndpoint elsewhere;
    QVERIFY2(elsewhere.listen(), qPrintable(elsewhere.error()));
    // Following the redirect would find a valid answer here and the mint would succeed, so the
    // failure below cannot come from the target.
    elsewhere.setAnswer({200, R"({"api_key":"stolen"})"});
    m_stored.accountToken = storedAccountToken;
    m_stored.masterKey = masterKey;
    // Without this the endpoint stays empty and the stored master key is sent to the EU vendor
    // instead.
    if (viaEndpoint)
        m_stored.tokenEndpoint = m_endpoint->endpoint();
    LoopbackHttpsServer& server = askedServer(viaEndpoint);
    ScriptedAnswer redirect(status, QByteArray(), "text/plain");
    redirect.headers = {{"Location", elsewhere.endpoint().toUtf8()}};
    server.setAnswer(redirect);

    const auto outcome = mint();
    QVERIFY(outcome.threw<CredentialError>());
    // A redirect is simply outside 200 to 299 and has an empty body, so it gets the plain HTTP
    // text, for example "(HTTP 307)".
    QCOMPARE(outcome.errorDescription(), std::optional(u"Speech authentication failed (HTTP %1)."_s.arg(status)));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(elsewhere.requests().size(), 0);
    QCOMPARE(m_stored.firstTrialMarks, 0);
}

void TestSonioxCredentialProvider::valuesUnfitForAHeaderAreRefused_data()
{
    QTest::addColumn<std::optional<QString>>("storedAccountToken"); // with an endpoint
    QTest::addColumn<std::optional<QString>>("storedMasterKey"); // without an endpoint
    QTest::addColumn<QByteArray>("answer");
    // Tells the two kinds of refusal apart: 0 when the stored value is turned down before anything
    // is sent, 1 when the server was asked and its key is turned down.
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("error"); // empty: the mint succeeds

    const std::optional<QString> none;
    const QByteArray fine = R"({"api_key":"temp-1"})";
    const QString invalidResponse = u"The speech service returned an invalid credential response."_s;
    const QString missingCredential = u"Speech access is not configured for this computer."_s;
    QTest::newRow("account token with CR LF")
        << std::optional(accountToken + u"\r\nX-Injected: yes"_s) << none << fine << 0 << invalidResponse;
    QTest::newRow("account token with a blank") << std::optional(u"vdk_a b"_s) << none << fine << 0 << invalidResponse;
    // A master key with a break inside is treated as no usable key, so the text differs from the
    // one for an account token.
    QTest::newRow("master key with CR LF inside")
        << none << std::optional(u"key\r\nX-Injected: yes"_s) << fine << 0 << missingCredential;
    // Blanks around a master key are tolerated, at least this trailing line break: the trimmed key
    // is sent and the mint succeeds after one request.
    QTest::newRow("master key with a line break after it, as echo pipes it")
        << none << std::optional(masterKey + u"\n"_s) << fine << 1 << QString();
    QTest::newRow("temporary key with CR LF")
        << std::optional(accountToken) << none << QByteArray(R"({"api_key":"temp\r\nX-Injected: yes"})") << 1
        << invalidResponse;
    QTest::newRow("temporary key with a blank")
        << std::optional(accountToken) << none << QByteArray(R"({"api_key":"temp 1"})") << 1 << invalidResponse;
    QTest::newRow("temporary key not ASCII")
        << std::optional(accountToken) << none << QByteArray(R"({"api_key":"temp-\u00e9"})") << 1 << invalidResponse;
    QTest::newRow("empty temporary key") << std::optional(accountToken) << none << QByteArray(R"({"api_key":""})") << 1
                                         << invalidResponse;
}

void TestSonioxCredentialProvider::valuesUnfitForAHeaderAreRefused()
{
    QFETCH(std::optional<QString>, storedAccountToken);
    QFETCH(std::optional<QString>, storedMasterKey);
    QFETCH(QByteArray, answer);
    QFETCH(int, requests);
    QFETCH(QString, error);

    m_stored.accountToken = storedAccountToken;
    m_stored.masterKey = storedMasterKey;
    // Having an account token is what sends the row to the endpoint; the master-key rows leave it
    // empty and go to the EU vendor. Both servers get the same answer below, so either way it is
    // the row's.
    if (storedAccountToken)
        m_stored.tokenEndpoint = m_endpoint->endpoint();
    m_endpoint->setAnswer({200, answer});
    m_vendorEU->setAnswer({200, answer});

    const auto outcome = mint();
    // For a row that should succeed, the expected value is an absent error, so a failed mint stops
    // here, before its missing value is read.
    QCOMPARE(outcome.errorDescription(), error.isEmpty() ? std::nullopt : std::optional(error));
    if (error.isEmpty())
        QCOMPARE(outcome.value->apiKey, u"temp-1"_s);
    QCOMPARE(requestCount(), requests);
    QCOMPARE(m_endpoint->violations() + m_vendorEU->violations(), QStringList());
}

void TestSonioxCredentialProvider::answersAreSizeBounded_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<qsizetype>("size");
    // Whether the answer states its length up front. If it does not, the excess can only be
    // noticed by counting what arrives.
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("accepted");

    // Taken from the provider, so the edge rows move with the limit. The limit itself is still
    // accepted and one byte more is not.
    constexpr qsizetype limit = SonioxCredentialProvider::maximumAnswerSize;
    QTest::newRow("1 MiB exactly") << 200 << limit << true << true;
    QTest::newRow("one byte more, announced") << 200 << limit + 1 << true << false;
    QTest::newRow("9 MB, not announced") << 200 << qsizetype(9'000'000) << false << false;
    // The bound holds for refusals too, and comes first: the text expected is the invalid
    // response, not the one for HTTP 403.
    QTest::newRow("9 MB refusal, not announced") << 403 << qsizetype(9'000'000) << false << false;
}

void TestSonioxCredentialProvider::answersAreSizeBounded()
{
    QFETCH(int, status);
    QFETCH(qsizetype, size);
    QFETCH(bool, announced);
    QFETCH(bool, accepted);

    // A token answer padded with blanks to the size.
    QByteArray body = R"({"api_key":"k"})";
    // Blanks go in right after the opening brace, where JSON allows them. The body is 15 bytes, so
    // 9,000,000 takes 8,999,985 blanks. With the closing brace at the very end, an answer cut
    // short would not parse.
    body.insert(1, QByteArray(size - body.size(), ' '));
    m_stored.accountToken = accountToken;
    m_stored.tokenEndpoint = m_endpoint->endpoint();
    ScriptedAnswer answer {status, body};
    answer.announceLength = announced;
    m_endpoint->setAnswer(answer);

    const auto outcome = mint();
    if (accepted) {
        QVERIFY2(outcome.value, qPrintable(outcome.errorDescription().value_or(u"no error text"_s)));
        QCOMPARE(outcome.value->apiKey, u"k"_s);
    } else {
        QVERIFY(outcome.threw<CredentialError>());
        QCOMPARE(outcome.errorDescription(),
                 std::optional(u"The speech service returned an invalid credential response."_s));
    }
}

void TestSonioxCredentialProvider::slowAnswersTimeOut_data()
{
    QTest::addColumn<bool>("trickles");

    // Nothing arrives: the request is given up after a minute of silence.
    QTest::newRow("never answers") << false;
    // A byte now and then keeps the request alive, but not beyond a minute in all.
    QTest::newRow("trickles") << true;
}

void TestSonioxCredentialProvider::slowAnswersTimeOut()
{
    QFETCH(bool, trickles);

    m_stored.accountToken = accountToken;
    m_stored.tokenEndpoint = m_endpoint->endpoint();
    // The trailing blanks keep the JSON valid and give the trickling answer 4015 bytes. At one
    // byte per 5 ms that is about 20 s of real time, far longer than the short waits below, so the
    // answer cannot complete first.
    ScriptedAnswer answer {200, QByteArray(R"({"api_key":"k"})") + QByteArray(4000, ' ')};
    answer.hang = !trickles;
    answer.trickle = trickles ? 5ms : 0ms;
    m_endpoint->setAnswer(answer);

    // Started, not awaited: the clock has to be moved while the mint is pending. The local name
    // hides the member function mint() from here on.
    const auto mint = startTask(provider().mint());
    // The clock moves only after the server has seen the request, so the virtual time counts
    // against a request under way.
    QVERIFY(QTest::qWaitFor([&] { return !m_endpoint->requests().isEmpty(); }, 10000));
    if (trickles) {
        QTest::qWait(100);
        m_clock->advance(30s);
        // Bytes keep arriving after the first half minute.
        QTest::qWait(100);
        // The clock now stands at 59,999 ms. Bytes came in after the first 30 s, so the silence is
        // under 30 s long, and a timeout at 60 s can only come from the limit on the whole
        // request.
        m_clock->advance(29999ms);
    } else {
        QTest::qWait(100);
        m_clock->advance(59999ms);
    }
    // Real time for an early timeout to show itself; without it the check below could run before
    // the task had a chance to finish.
    QTest::qWait(100);
    QVERIFY(!mint->finished);

    // The last millisecond completes the minute, so the two checks around it pin the deadline to
    // exactly 60 s.
    m_clock->advance(1ms);
    QVERIFY(QTest::qWaitFor([&] { return mint->finished; }, 10000));
    // Also guards the next line, which dereferences the pointer.
    QVERIFY(mint->errorAs<NetworkError>());
    QCOMPARE(mint->errorAs<NetworkError>()->description(), u"The request timed out."_s);
}

void TestSonioxCredentialProvider::requestsGoThroughTheSystemProxy_data()
{
    QTest::addColumn<bool>("viaEndpoint");

    QTest::newRow("token endpoint") << true;
    QTest::newRow("speech vendor") << false;
}

// As the app starts: the desktop's proxy settings, here https_proxy, are honoured.
void TestSonioxCredentialProvider::requestsGoThroughTheSystemProxy()
{
    QFETCH(bool, viaEndpoint);

    LoopbackProxy proxy;
    QVERIFY(proxy.listen());
    // A named object, so that the setting lasts through the mint; a temporary would be gone at the
    // end of the statement. Declared after the proxy, it is also destroyed before it.
    const LoopbackProxy::AsSystemProxy systemProxy(proxy, "https_proxy");

    m_stored.accountToken = accountToken;
    m_stored.masterKey = masterKey;
    LoopbackHttpsServer& server = askedServer(viaEndpoint);
    const QUrl proxied = server.proxiedUrl(u"/dictation-token"_s);
    if (viaEndpoint)
        m_stored.tokenEndpoint = proxied.toString();
    // The provider gets an altered copy of the configuration, which is why mint() is not used
    // here. The changed EU host matters only in the vendor row; in the other one the endpoint
    // takes precedence.
    SpeechServiceConfiguration services = configuration();
    services.restHostEU = proxied.authority();
    server.setAnswer({200, R"({"api_key":"through-the-proxy"})"});

    const auto outcome =
        TaskTesting::await(SonioxCredentialProvider(sources(), services, *m_network, *m_clock, std::nullopt).mint());
    QVERIFY2(outcome.value, qPrintable(outcome.errorDescription().value_or(u"no error text"_s)));
    QCOMPARE(outcome.value->apiKey, u"through-the-proxy"_s);
    // One tunnel to the server's authority shows that the request went by way of the proxy; the
    // single request below shows that it also arrived.
    QCOMPARE(proxy.tunnels(), QList {proxied.authority().toUtf8()});
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.violations(), QStringList());
}

// The include after this line is needed because the Q_OBJECT class is defined in a source file:
// its meta-object code has to be compiled where the class is visible.
TAMSO_TEST_GUILESS_MAIN(TestSonioxCredentialProvider)
#include "TestSonioxCredentialProvider.moc"
