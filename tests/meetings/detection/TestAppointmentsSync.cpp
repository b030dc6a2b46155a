/*
 * Tests how AppointmentsSync fetches booked meetings and offers to record them. Two kinds of time
 * are at work: the fixture's virtual clock drives checks, fetch spacing and prompt time-outs
 * through advance(), while requests to the loopback server take real time and have to be waited
 * for. A test first calls start(), which builds the sync, then sets the server's answers, and then
 * either starts the sync's own schedule or calls refresh() for a single fetch. The results are
 * read from the prompt controller, the fake recorder's calls and the server's list of requests.
 */
#include "CoroutineTesting.h"
#include "FakeMeetingRecorder.h"
#include "PromptFakes.h"
#include "TestMain.h"
#include "VoiceMeetingsFixture.h"
#include "meetings/IcuDateFormatter.h"
#include "meetings/detection/AppointmentsSync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The appointments sync on virtual time from 09:00 UTC, in en_US, against the
// loopback service, with a recorder that only notes its starts.
class TestAppointmentsSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offeredFromTwoMinutesBeforeToTenAfter_data();
    void offeredFromTwoMinutesBeforeToTenAfter();
    void offerTitle_data();
    void offerTitle();
    void theOfferAsked();
    void recordStartsTheRecorder();
    void oneOfferAtATimeInStartOrder_data();
    void oneOfferAtATimeInStartOrder();
    void aMeetingIsOfferedOnce();
    void aReplacedOfferCountsAsAnswered();
    void nothingIsOfferedWhileTheRecorderIsBusy_data();
    void nothingIsOfferedWhileTheRecorderIsBusy();
    void fetchesAreSpacedFiveMinutesApart();
    void aFailedFetchKeepsTheListAndWaitsItsTurn();
    void aClockSetBackFetchesAgain();
    void turnedOffOrUnlinkedEmptiesTheList_data();
    void turnedOffOrUnlinkedEmptiesTheList();
    void startTwiceStartsOnce();

private:
    bool start(StoredAccount account = StoredAccount());
    // Meetings as the service lists them: id and start ("HH:mm:ss" on the day).
    static QByteArray listing(const QList<std::pair<QString, QString>>& meetings, const QString& person = {},
                              const QString& company = {});
    // Waits until this many fetches have ended.
    bool fetchesEnded(int count);
    QString offeredTitle() const;

    // Declared from used to user, so that members are also destroyed in an order that takes the
    // sync down before what it was built on.
    std::unique_ptr<VoiceMeetingsFixture> m_fixture;
    std::unique_ptr<FakeMeetingRecorder> m_recorder;
    std::unique_ptr<PromptFakes> m_promptFakes;
    std::unique_ptr<MeetingPromptController> m_prompts;
    std::unique_ptr<IcuDateFormatter> m_times;
    std::unique_ptr<AppointmentsSync> m_sync;
    std::unique_ptr<QSignalSpy> m_fetchesEnded;
};

// Runs once before the tests. If it fails, QTest skips the tests, with the TLS error as the reason
// given.
void TestAppointmentsSync::initTestCase()
{
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
}

// QTest runs this before each test and each data row, so no row sees the offers, requests or clock
// of another. The fixture comes first because the prompts run on its clock.
void TestAppointmentsSync::init()
{
    m_fixture = std::make_unique<VoiceMeetingsFixture>();
    m_recorder = std::make_unique<FakeMeetingRecorder>();
    m_promptFakes = std::make_unique<PromptFakes>(m_fixture->clock);
    m_prompts = m_promptFakes->make();
    m_times = std::make_unique<IcuDateFormatter>("en_US", u"UTC"_s, IcuDateFormatter::Style::None,
                                                 IcuDateFormatter::Style::Short);
}

// Takes things down from user to used: the spy watches the sync, and the sync was built on the
// prompts, the recorder and the fixture.
void TestAppointmentsSync::cleanup()
{
    m_fetchesEnded.reset();
    m_sync.reset();
    m_prompts.reset();
    m_promptFakes.reset();
    m_recorder.reset();
    m_fixture.reset();
}

// Builds the sync but does not start its schedule; tests that need it call m_sync->start()
// themselves. Returns false if the fixture could not start, and then there is no sync, so callers
// check the result.
bool TestAppointmentsSync::start(StoredAccount account)
{
    if (!m_fixture->start(account))
        return false;
    // One clock object serves as both the wall clock and the scheduler, so a single advance()
    // moves the time and runs the checks that have come due.
    m_sync = std::make_unique<AppointmentsSync>(AppointmentsSync::Dependencies {
        .api = *m_fixture->api,
        .intelligence = *m_fixture->intelligence,
        .settings = *m_fixture->settings,
        .recorder = *m_recorder,
        .prompts = *m_prompts,
        .clock = m_fixture->clock,
        .scheduler = m_fixture->clock,
        .startTimes = *m_times,
    });
    // Every fetch ends by setting the last error, to its text or to none.
    m_fetchesEnded = std::make_unique<QSignalSpy>(m_sync.get(), &AppointmentsSync::lastErrorChanged);
    return true;
}

QByteArray TestAppointmentsSync::listing(const QList<std::pair<QString, QString>>& meetings, const QString& person,
                                         const QString& company)
{
    QJsonArray array;
    for (const auto& [id, time] : meetings) {
        QJsonObject meeting {
            {u"id"_s, id},
            {u"title"_s, u"Title "_s + id},
            {u"meeting_at"_s, u"2024-03-05T"_s + time + u"Z"_s},
        };
        // A null string leaves the key out of the JSON altogether, while a blank one is sent as it
        // is. The title tests need both cases.
        if (!person.isNull())
            meeting.insert(u"person"_s, person);
        if (!company.isNull())
            meeting.insert(u"company"_s, company);
        array.append(meeting);
    }
    return QJsonDocument(QJsonObject {{u"meetings"_s, array}}).toJson(QJsonDocument::Compact);
}

bool TestAppointmentsSync::fetchesEnded(int count)
{
    // Waits in real time, up to 10 s, and then asks for the exact number, so a fetch too many
    // fails as well. The count runs from start() on, not from the previous call.
    return QTest::qWaitFor([&] { return m_fetchesEnded->size() >= count; }, 10000) && m_fetchesEnded->size() == count;
}

QString TestAppointmentsSync::offeredTitle() const
{
    // No prompt gives an empty title, which lets a test compare for "nothing offered" and for a
    // given offer in the same way.
    return m_prompts->spec() ? m_prompts->spec()->title : QString();
}

void TestAppointmentsSync::offeredFromTwoMinutesBeforeToTenAfter_data()
{
    QTest::addColumn<QString>("meetingAt");
    QTest::addColumn<bool>("offered");

    // The clock stands at 09:00:00. Both limits belong to the window: 09:02:00 and 08:50:00 are
    // offered, and one second beyond either is not.
    QTest::newRow("in exactly 2 minutes") << u"09:02:00"_s << true;
    QTest::newRow("in 2 minutes and 1 second") << u"09:02:01"_s << false;
    QTest::newRow("exactly 10 minutes ago") << u"08:50:00"_s << true;
    QTest::newRow("10 minutes and 1 second ago") << u"08:49:59"_s << false;
    QTest::newRow("now, with a fraction") << u"09:00:00.5"_s << true;
}

void TestAppointmentsSync::offeredFromTwoMinutesBeforeToTenAfter()
{
    QFETCH(QString, meetingAt);
    QFETCH(bool, offered);

    QVERIFY(start());
    m_fixture->server.setAnswer({200, listing({{u"m1"_s, meetingAt}})});
    m_sync->start();
    QVERIFY(fetchesEnded(1));
    // The meeting is listed in each row, so a missing offer is due to the time window and not to a
    // meeting lost in reading the answer.
    QCOMPARE(m_sync->upcoming().size(), 1);
    QCOMPARE(offeredTitle(), offered ? u"Title m1"_s : QString());
}

void TestAppointmentsSync::offerTitle_data()
{
    QTest::addColumn<QString>("person"); // null: absent
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("title");

    QTest::newRow("person of blanks, no company") << u"  \n"_s << QString() << u"Title m1"_s;
    QTest::newRow("person and company, trimmed") << u" Ana "_s << u"Acme\n"_s << u"Meeting with Ana \u00B7 Acme"_s;
    QTest::newRow("person alone") << u"Ana"_s << QString() << u"Meeting with Ana"_s;
    QTest::newRow("company alone") << QString() << u"Acme"_s << u"Meeting with Acme"_s;
    // Names are trimmed before they are judged, so blanks count as no name. With neither name
    // left, the meeting's own title is used.
    QTest::newRow("both blank") << u""_s << u" "_s << u"Title m1"_s;
}

void TestAppointmentsSync::offerTitle()
{
    QFETCH(QString, person);
    QFETCH(QString, company);
    QFETCH(QString, title);

    QVERIFY(start());
    m_fixture->server.setAnswer({200, listing({{u"m1"_s, u"09:01:00"_s}}, person, company)});
    CoroutineTesting::outcomeOf(m_sync->refresh());
    QCOMPARE(offeredTitle(), title);
}

void TestAppointmentsSync::theOfferAsked()
{
    QVERIFY(start());
    m_fixture->server.setAnswer({200, listing({{u"m1"_s, u"09:02:00"_s}}, u"Ana"_s, u"Acme"_s)});
    CoroutineTesting::outcomeOf(m_sync->refresh());
    QVERIFY(m_prompts->spec());
    const MeetingPromptSpec& offer = *m_prompts->spec();
    // The time has no leading zero, and a narrow no-break space (U+202F) stands before AM, as ICU
    // formats en_US times; an ordinary space would fail the comparison.
    QCOMPARE(offer.detail, u"Booked in Tamso Appointments for 9:02\u202FAM. Record it here? The notes can go straight "
                           u"to your Tamso dashboard afterwards."_s);
    QCOMPARE(offer.primary, u"Record meeting"_s);
    QCOMPARE(offer.secondary, std::optional(u"Skip"_s));
    QCOMPARE(offer.timeout, std::optional(180.0));
    QCOMPARE(m_fixture->server.violations(), QStringList());
}

void TestAppointmentsSync::recordStartsTheRecorder()
{
    QVERIFY(start());
    m_fixture->server.setAnswer({200, listing({{u"m1"_s, u"09:01:00"_s}}, u"Ana"_s, u"Acme"_s)});
    CoroutineTesting::outcomeOf(m_sync->refresh());
    m_prompts->answer(true);
    // The recorder is started with the title shown in the offer, not with the "Title m1" from the
    // listing, and with the meeting's id.
    QCOMPARE(m_recorder->calls, QStringList {u"start Meeting with Ana \u00B7 Acme calendar m1"_s});
    QVERIFY(!m_prompts->spec());
}

void TestAppointmentsSync::oneOfferAtATimeInStartOrder_data()
{
    QTest::addColumn<QString>("answer");

    QTest::newRow("record") << u"record"_s;
    QTest::newRow("skip") << u"skip"_s;
    QTest::newRow("time-out") << u"time-out"_s;
}

// Listed out of order: the earlier start is offered first, the other at a later check once answered.
void TestAppointmentsSync::oneOfferAtATimeInStartOrder()
{
    QFETCH(QString, answer);

    QVERIFY(start());
    // At 09:00 both meetings are due: 08:58:00 is 2 minutes past, and 09:01:30 is 90 seconds
    // ahead. Only the start time can decide which comes first, as the list has them the other way
    // round.
    m_fixture->server.setAnswer({200, listing({{u"late"_s, u"09:01:30"_s}, {u"early"_s, u"08:58:00"_s}})});
    m_sync->start();
    QVERIFY(fetchesEnded(1));
    QCOMPARE(offeredTitle(), u"Title early"_s);
    m_fixture->clock.advance(30s);
    // A check has run at 09:00:30, and the open offer was not replaced by the other due meeting.
    QCOMPARE(offeredTitle(), u"Title early"_s);

    if (answer == "record"_L1)
        m_prompts->answer(true);
    else if (answer == "skip"_L1)
        m_prompts->answer(false);
    else
        m_fixture->clock.advance(149s); // 1 s before its time-out
    // In the time-out row this is the 180th second: 30 + 149 + 1. That moment is also a multiple
    // of the 30 s between checks, so the next offer may already be up. The line below therefore
    // asks only that the first one is gone.
    m_fixture->clock.advance(1s);
    QCOMPARE_NE(offeredTitle(), u"Title early"_s);
    m_fixture->clock.advance(30s);
    QCOMPARE(offeredTitle(), u"Title late"_s);
    // The last row ends 210 s after the first fetch, still short of the 300 s between fetches, so
    // the second offer came from the list already held.
    QCOMPARE(m_fixture->server.requests().size(), 1);
}

// Whatever the answer, and even when the meeting leaves the list and comes back.
void TestAppointmentsSync::aMeetingIsOfferedOnce()
{
    QVERIFY(start());
    // Queued answers are handed out in order, one per fetch: listed, gone, listed again.
    m_fixture->server.queue(u"upcoming"_s, {200, listing({{u"m1"_s, u"09:01:00"_s}})});
    m_fixture->server.queue(u"upcoming"_s, {200, listing({})});
    m_fixture->server.queue(u"upcoming"_s, {200, listing({{u"m1"_s, u"09:01:00"_s}})});
    CoroutineTesting::outcomeOf(m_sync->refresh());
    m_prompts->answer(false);
    CoroutineTesting::outcomeOf(m_sync->refresh());
    CoroutineTesting::outcomeOf(m_sync->refresh());
    // The meeting is back in the list and still due, so the absence of a prompt shows that its
    // earlier offer is remembered across the empty list.
    QCOMPARE(m_sync->upcoming().size(), 1);
    QVERIFY(!m_prompts->spec());
}

// Another prompt (a detected call, say) takes the offer's place: its actions
// never run, and the next due meeting is still offered at the next check.
void TestAppointmentsSync::aReplacedOfferCountsAsAnswered()
{
    QVERIFY(start());
    m_fixture->server.setAnswer({200, listing({{u"a"_s, u"08:59:00"_s}, {u"b"_s, u"09:01:00"_s}})});
    m_sync->start();
    QVERIFY(fetchesEnded(1));
    QCOMPARE(offeredTitle(), u"Title a"_s);

    MeetingPromptSpec call;
    call.title = u"Record this call?"_s;
    m_prompts->show(call);
    // Answers the call prompt, not the offer it replaced. Without an answer the call would still
    // be showing and meeting b could not be offered.
    m_prompts->answer(false);
    m_fixture->clock.advance(30s);
    QCOMPARE(offeredTitle(), u"Title b"_s);

    // The replaced one stays offered.
    m_prompts->answer(false);
    m_fixture->clock.advance(30s);
    QVERIFY(!m_prompts->spec());
    QCOMPARE(m_recorder->calls, QStringList());
}

void TestAppointmentsSync::nothingIsOfferedWhileTheRecorderIsBusy_data()
{
    QTest::addColumn<MeetingRecorder::Phase>("after");

    // Converted by hand because the column holds a Phase, and QTest requires a row's value to have
    // exactly the column's type.
    QTest::newRow("idle") << MeetingRecorder::Phase(MeetingRecorder::Phase::Idle);
    QTest::newRow("failed") << MeetingRecorder::Phase::failed(u"No microphone"_s);
}

void TestAppointmentsSync::nothingIsOfferedWhileTheRecorderIsBusy()
{
    QFETCH(MeetingRecorder::Phase, after);

    QVERIFY(start());
    m_recorder->enter(MeetingRecorder::Phase::Starting);
    m_fixture->server.setAnswer({200, listing({{u"m1"_s, u"09:01:00"_s}})});
    m_sync->start();
    QVERIFY(fetchesEnded(1));
    QVERIFY(!m_prompts->spec());
    for (const auto busy : {MeetingRecorder::Phase::Recording, MeetingRecorder::Phase::Stopping}) {
        m_recorder->enter(busy);
        m_fixture->clock.advance(30s);
        QVERIFY(!m_prompts->spec());
    }

    // By now it is 09:01 and the meeting has been due all along. After either phase the next check
    // offers it: being passed over while the recorder was busy does not count as having been
    // offered.
    m_recorder->enter(after);
    m_fixture->clock.advance(30s);
    QCOMPARE(offeredTitle(), u"Title m1"_s);
}

void TestAppointmentsSync::fetchesAreSpacedFiveMinutesApart()
{
    QVERIFY(start());
    m_fixture->server.setAnswer({200, listing({})});
    m_sync->start();
    QVERIFY(fetchesEnded(1));
    QCOMPARE(m_sync->lastSyncAt(), std::optional(QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC)));
    // Nine checks of 30 s bring the clock to 09:04:30, one check short of the 300 s.
    for (int check = 1; check < 10; ++check)
        m_fixture->clock.advance(30s);
    // Real time, not virtual: a request sent too early needs a moment to reach the server before
    // the count can show it.
    QTest::qWait(50);
    QCOMPARE(m_fixture->server.requests().size(), 1);
    m_fixture->clock.advance(30s); // 300 s after the first
    QVERIFY(fetchesEnded(2));
    QCOMPARE(m_fixture->server.requests().size(), 2);
    QCOMPARE(m_sync->lastFetch(), std::optional(QDateTime(QDate(2024, 3, 5), QTime(9, 5), Qt::UTC)));
    QCOMPARE(m_fixture->server.violations(), QStringList());
}

void TestAppointmentsSync::aFailedFetchKeepsTheListAndWaitsItsTurn()
{
    QVERIFY(start());
    m_fixture->server.queue(u"upcoming"_s, {200, listing({{u"m1"_s, u"09:20:00"_s}})});
    m_fixture->server.queue(u"upcoming"_s, {500, R"({"error":"calendar_down"})"});
    // Served once the two queued answers are used up, that is, to the third fetch.
    m_fixture->server.setAnswer({200, listing({})});
    m_sync->start();
    QVERIFY(fetchesEnded(1));
    const std::optional<QDateTime> synced = m_sync->lastSyncAt();

    m_fixture->clock.advance(300s);
    QVERIFY(fetchesEnded(2));
    QCOMPARE(m_sync->lastError(), std::optional(u"Calendar Down"_s));
    QCOMPARE(m_sync->upcoming().size(), 1);
    // Only a successful fetch moves the sync time; the failed one at 09:05 leaves it as it was.
    QCOMPARE(m_sync->lastSyncAt(), synced);
    // The old list is still offered from: 09:20 is due from 09:18.
    m_fixture->clock.advance(270s); // 09:09:30
    // The failed fetch counts for the spacing too. The next one is due at 09:10, so at 09:09:30
    // there are still two requests and no early retry.
    QCOMPARE(m_fixture->server.requests().size(), 2);
    QVERIFY(!m_prompts->spec());

    // The settings window's refresh does not wait.
    CoroutineTesting::outcomeOf(m_sync->refresh());
    QCOMPARE(m_fixture->server.requests().size(), 3);
    QCOMPARE(m_sync->lastError(), std::nullopt);
    QVERIFY(m_sync->upcoming().isEmpty());
}

void TestAppointmentsSync::aClockSetBackFetchesAgain()
{
    QVERIFY(start());
    m_fixture->server.setAnswer({200, listing({})});
    m_sync->start();
    QVERIFY(fetchesEnded(1));
    // The last fetch, at 09:00, now lies an hour ahead. Waiting for 300 s to pass since then would
    // hold back the next fetch until 09:05, over an hour away; instead the first check, at
    // 08:00:30, fetches.
    m_fixture->clock.setWallTime(QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC));
    m_fixture->clock.advance(30s);
    QVERIFY(fetchesEnded(2));
    QCOMPARE(m_sync->lastFetch(), std::optional(QDateTime(QDate(2024, 3, 5), QTime(8, 0, 30), Qt::UTC)));
}

void TestAppointmentsSync::turnedOffOrUnlinkedEmptiesTheList_data()
{
    QTest::addColumn<bool>("unlink");

    QTest::newRow("sync off") << false;
    QTest::newRow("account unlinked") << true;
}

void TestAppointmentsSync::turnedOffOrUnlinkedEmptiesTheList()
{
    QFETCH(bool, unlink);

    QVERIFY(start());
    m_fixture->server.queue(u"upcoming"_s, {200, listing({{u"m1"_s, u"10:00:00"_s}})});
    // The second fetch fails on purpose: after it both a sync time and an error are set, so the
    // test can show that emptying the list changes neither.
    m_fixture->server.queue(u"upcoming"_s, {429, R"({"error":"rate_limited"})"});
    CoroutineTesting::outcomeOf(m_sync->refresh());
    CoroutineTesting::outcomeOf(m_sync->refresh());
    const std::optional<QDateTime> synced = m_sync->lastSyncAt();
    const std::optional<QString> error = m_sync->lastError();
    QCOMPARE(m_sync->upcoming().size(), 1);
    QVERIFY(synced && error);

    if (unlink)
        m_fixture->account->disconnect();
    else
        m_fixture->settings->setMeetingsCalendarSync(false);
    CoroutineTesting::outcomeOf(m_sync->refresh());
    QVERIFY(m_sync->upcoming().isEmpty());
    QCOMPARE(m_sync->lastSyncAt(), synced);
    QCOMPARE(m_sync->lastError(), error);
    // The third refresh() sent no request. It emptied the list on its own, without asking the
    // service.
    QCOMPARE(m_fixture->server.requests().size(), 2);
}

void TestAppointmentsSync::startTwiceStartsOnce()
{
    QVERIFY(start());
    m_fixture->server.setAnswer({200, listing({})});
    m_sync->start();
    m_sync->start();
    QVERIFY(m_sync->isStarted());
    QVERIFY(fetchesEnded(1));
    // One pending entry means one chain of checks. A second start() that scheduled its own would
    // leave two and double the checks from then on.
    QCOMPARE(m_fixture->clock.pendingCount(), 1);
}

TAMSO_TEST_MAIN(TestAppointmentsSync)
#include "TestAppointmentsSync.moc"
