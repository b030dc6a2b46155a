/*
 * Runs MeetingUsage against a loopback service and checks what the service receives, what budget()
 * and lastError() hold afterwards, and how often the change signals fire. Canned answers are set
 * first, then report() or refresh() is awaited through CoroutineTesting::outcomeOf(), and only
 * then is the state compared. The tests start the fixture before they build m_usage, because the
 * usage object is made from the fixture's api and intelligence objects.
 */
#include "CoroutineTesting.h"
#include "TestMain.h"
#include "VoiceMeetingsFixture.h"
#include "meetings/notes/MeetingUsage.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// The month's meeting-time budget, refreshed and reported through the loopback service.
class TestMeetingUsage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void report_data();
    void report();
    void reportNeedsTheService();
    void refreshWithoutTheServiceForgetsTheBudget();
    void failureKeepsTheBudget();
    void propertiesNotifyOnEveryAssignment();

private:
    // Declared before m_usage: members are destroyed in reverse order, so the usage object still
    // goes first if cleanup() has not run.
    std::unique_ptr<VoiceMeetingsFixture> m_fixture;
    std::unique_ptr<MeetingUsage> m_usage;
};

namespace {

// The JSON and the struct below state the same budget, one to send and one to compare with. Change
// their values together.
const QByteArray budgetJson = R"({"used_seconds":120,"cap_seconds":36000,"unlimited":false})";
const MeetingBudget budget {120, 36000, false};

} // namespace

void TestMeetingUsage::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so a missing certificate shows up once
    // and not as a row of connection errors.
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
}

void TestMeetingUsage::init()
{
    m_fixture = std::make_unique<VoiceMeetingsFixture>();
}

void TestMeetingUsage::cleanup()
{
    // The usage object goes before the fixture whose api and intelligence it was built from.
    m_usage.reset();
    m_fixture.reset();
}

void TestMeetingUsage::report_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QByteArray>("sent"); // empty: nothing is sent

    // 0.9 would round to 1, yet nothing is sent: the one-second limit applies to the value before
    // rounding.
    QTest::newRow("0.9") << 0.9 << QByteArray();
    QTest::newRow("NaN") << std::nan("") << QByteArray();
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << QByteArray();
    // One more than the largest qint64, 9223372036854775807, and exact as a double.
    QTest::newRow("2^63") << 9223372036854775808.0 << QByteArray();
    QTest::newRow("1.0") << 1.0 << QByteArray(R"({"seconds":1})");
    QTest::newRow("59.5") << 59.5 << QByteArray(R"({"seconds":60})");
    QTest::newRow("2.4 hours") << 8640.4 << QByteArray(R"({"seconds":8640})");
}

void TestMeetingUsage::report()
{
    QFETCH(double, seconds);
    QFETCH(QByteArray, sent);

    QVERIFY(m_fixture->start());
    m_usage = std::make_unique<MeetingUsage>(*m_fixture->api, *m_fixture->intelligence);
    // Set for the silent rows too. A request sent by mistake would then succeed and bring a
    // budget, which the checks below would notice.
    m_fixture->server.setAnswer({200, budgetJson});
    QSignalSpy changes(m_usage.get(), &MeetingUsage::budgetChanged);

    const auto outcome = CoroutineTesting::outcomeOf(m_usage->report(seconds));
    // Holds for NaN and infinity as well: report() ends quietly where
    // VoiceMeetingsAPI::reportUsage() throws an EncodingError.
    QVERIFY(!outcome.threw());
    if (sent.isEmpty()) {
        QCOMPARE(m_fixture->server.requests().size(), 0);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(m_usage->budget(), std::nullopt);
        return;
    }
    QCOMPARE(m_fixture->server.requests().size(), 1);
    QCOMPARE(m_fixture->server.requests().constFirst().body, sent);
    QCOMPARE(m_fixture->server.violations(), QStringList());
    QCOMPARE(m_usage->budget(), std::optional(budget));
    QCOMPARE(m_usage->lastError(), std::nullopt);
}

void TestMeetingUsage::reportNeedsTheService()
{
    QVERIFY(m_fixture->start({.signedIn = false}));
    m_usage = std::make_unique<MeetingUsage>(*m_fixture->api, *m_fixture->intelligence);
    // 600 seconds is a reportable amount, so only the missing sign-in can explain that nothing is
    // sent.
    CoroutineTesting::outcomeOf(m_usage->report(600));
    QCOMPARE(m_fixture->server.requests().size(), 0);
    QCOMPARE(m_usage->lastError(), std::nullopt);
}

void TestMeetingUsage::refreshWithoutTheServiceForgetsTheBudget()
{
    QVERIFY(m_fixture->start());
    m_usage = std::make_unique<MeetingUsage>(*m_fixture->api, *m_fixture->intelligence);
    m_fixture->server.queue(u"usage"_s, {200, budgetJson});
    // Queued answers are used in order: the first refresh gets the budget, the second this
    // refusal. Its code "busy" becomes the text "Busy".
    m_fixture->server.queue(u"usage"_s, {503, R"({"error":"busy"})"});
    CoroutineTesting::outcomeOf(m_usage->refresh());
    CoroutineTesting::outcomeOf(m_usage->refresh());
    QCOMPARE(m_usage->budget(), std::optional(budget));
    QCOMPARE(m_usage->lastError(), std::optional(u"Busy"_s));

    // Unlinked: the budget goes, the last error stays, nothing is asked.
    m_fixture->account->disconnect();
    CoroutineTesting::outcomeOf(m_usage->refresh());
    QCOMPARE(m_usage->budget(), std::nullopt);
    QCOMPARE(m_usage->lastError(), std::optional(u"Busy"_s));
    QCOMPARE(m_fixture->server.requests().size(), 2);
}

void TestMeetingUsage::failureKeepsTheBudget()
{
    QVERIFY(m_fixture->start());
    m_usage = std::make_unique<MeetingUsage>(*m_fixture->api, *m_fixture->intelligence);
    m_fixture->server.queue(u"usage"_s, {200, budgetJson});
    // A 200 whose used_seconds is text cannot be decoded and counts as a failure. It goes to
    // report(90), since reports and refreshes draw from the same "usage" queue.
    m_fixture->server.queue(u"usage"_s, {200, R"({"used_seconds":"lots"})"});
    m_fixture->server.queue(u"usage"_s, {200, R"({"used_seconds":0,"cap_seconds":0,"unlimited":true})"});
    CoroutineTesting::outcomeOf(m_usage->refresh());
    CoroutineTesting::outcomeOf(m_usage->report(90));
    QCOMPARE(m_usage->budget(), std::optional(budget));
    QCOMPARE(m_usage->lastError(), std::optional(u"Tamso returned something this version does not understand."_s));

    // The next success clears the error.
    CoroutineTesting::outcomeOf(m_usage->refresh());
    QCOMPARE(m_usage->budget(), std::optional(MeetingBudget {0, 0, true}));
    QCOMPARE(m_usage->lastError(), std::nullopt);
}

void TestMeetingUsage::propertiesNotifyOnEveryAssignment()
{
    QVERIFY(m_fixture->start());
    m_usage = std::make_unique<MeetingUsage>(*m_fixture->api, *m_fixture->intelligence);
    m_fixture->server.setAnswer({200, budgetJson});
    QSignalSpy budgets(m_usage.get(), &MeetingUsage::budgetChanged);
    QSignalSpy errors(m_usage.get(), &MeetingUsage::lastErrorChanged);
    CoroutineTesting::outcomeOf(m_usage->refresh());
    CoroutineTesting::outcomeOf(m_usage->refresh());
    // Both refreshes bring an equal budget and no error, yet each property signals twice.
    // Suppressing the signal for unchanged values would break this.
    QCOMPARE(budgets.size(), 2);
    QCOMPARE(errors.size(), 2);
}

TAMSO_TEST_GUILESS_MAIN(TestMeetingUsage)
#include "TestMeetingUsage.moc"
