// The two readiness rules over every combination that decides them: the
// account, the vendor key, the account token, the free dictation and whether a
// token endpoint is configured.
#include "TestMain.h"
#include "core/SpeechAccessReadiness.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Continuing access means dictation can go on after the free one; connection readiness also counts
// the free one while it is unused.
class TestSpeechAccessReadiness : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
};

void TestSpeechAccessReadiness::rules_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("hasMasterKey");
    QTest::addColumn<bool>("hasEndpointToken");
    QTest::addColumn<bool>("firstTrialUsed");
    QTest::addColumn<QString>("tokenEndpoint");
    QTest::addColumn<bool>("continuing");
    QTest::addColumn<bool>("ready");

    const QString endpoint = u"https://tamso.example/dictation-token"_s;
    // The free dictation needs an endpoint to get its token from. With one configured the
    // connection is ready, though there is no continuing access; without one, in the next row,
    // neither holds.
    QTest::newRow("nothing, free dictation left, endpoint")
        << false << false << false << false << endpoint << false << true;
    QTest::newRow("nothing, free dictation left, no endpoint")
        << false << false << false << false << QString() << false << false;
    QTest::newRow("free dictation used, endpoint") << false << false << false << true << endpoint << false << false;
    // An account token alone is worth nothing without an endpoint to present it to. The next row
    // adds the endpoint and both rules turn true.
    QTest::newRow("account token without e-mail, no endpoint")
        << false << false << true << false << QString() << false << false;
    QTest::newRow("account token without e-mail, endpoint")
        << false << false << true << true << endpoint << true << true;
    // Being signed in and holding a master key each give both rules without an endpoint.
    QTest::newRow("signed in wins without an endpoint") << true << false << true << true << QString() << true << true;
    QTest::newRow("master key, no endpoint") << false << true << false << true << QString() << true << true;
    // The endpoint is tested for being empty and isn't trimmed, so a single blank counts as
    // configured.
    QTest::newRow("a space is an endpoint") << false << false << false << false << u" "_s << false << true;
}

void TestSpeechAccessReadiness::rules()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, hasMasterKey);
    QFETCH(bool, hasEndpointToken);
    QFETCH(bool, firstTrialUsed);
    QFETCH(QString, tokenEndpoint);
    QFETCH(bool, continuing);
    QFETCH(bool, ready);

    // Designated initializers have to follow the order in which the struct declares its members.
    const SpeechAccessReadiness readiness {
        .signedIn = signedIn,
        .hasMasterKey = hasMasterKey,
        .hasEndpointToken = hasEndpointToken,
        .firstTrialUsed = firstTrialUsed,
        .tokenEndpoint = tokenEndpoint,
    };
    QCOMPARE(readiness.hasContinuingAccess(), continuing);
    QCOMPARE(readiness.connectionReady(), ready);
}

TAMSO_TEST_GUILESS_MAIN(TestSpeechAccessReadiness)
#include "TestSpeechAccessReadiness.moc"
