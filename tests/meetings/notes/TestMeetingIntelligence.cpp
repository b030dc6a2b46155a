/*
 * Drives the notes and upload operations of meeting intelligence against a scripted HTTPS service
 * on the loopback address. A test starts the fixture, stores one meeting, scripts the answers and
 * runs an operation as a coroutine. It then checks the stored record, the pending sets, the error
 * texts and the requests that arrived. Answers can be held back, which lets a test delete or edit
 * the meeting, or start another operation, while a request is under way. Results are also read
 * through a second store on the same folder, to show that they reached the disk.
 */
#include "CoroutineTesting.h"
#include "StartedTask.h"
#include "TestMain.h"
#include "VoiceMeetingsFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Notes and uploads of stored meetings through the loopback service, with the
// meeting store on a temporary disk.
class TestMeetingIntelligence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void notesAreStoredAndSurviveARestart();
    void uploadStampsTheMeetingAndSurvivesARestart();
    void aSecondRequestWhilePendingSendsNothing_data();
    void aSecondRequestWhilePendingSendsNothing();
    void unknownMeetingSendsNothing_data();
    void unknownMeetingSendsNothing();
    void meetingDeletedWhilePending();
    void namesEditedWhilePending();
    void failuresLandInErrors_data();
    void failuresLandInErrors();
    void bothOperationsShareTheErrorEntry_data();
    void bothOperationsShareTheErrorEntry();
    void propertiesNotifyOnEveryChange();

private:
    void addMeeting();
    std::optional<MeetingRecord> stored() const;
    // The meeting as a new start of the app reads it from the file.
    std::optional<MeetingRecord> storedAfterRestart() const;
    // Starts the operation and waits until its request is held at the service.
    std::shared_ptr<StartedTask<void>> startHeld(const QString& operation);
    // Picks the operation by name so that one test body can serve the rows for both.
    QCoro::Task<> run(const QString& operation, QUuid id);

    // Made anew before each test and each data row, so meetings, errors and scripted answers do
    // not carry over.
    std::unique_ptr<VoiceMeetingsFixture> m_fixture;
    // A fixed identifier lets the helpers find the meeting again without passing it around.
    const QUuid m_id {u"{0b9c4a44-3e1e-4c63-9d2c-2a0f7e9b1c5d}"_s};
};

namespace {

// The body of a successful analysis. The expected summary, action and language in the tests are
// taken from it.
const QByteArray notes = R"({"summary":"Agreed on the plan.","actions":["Send the deck"],"language":"en"})";

} // namespace

void TestMeetingIntelligence::initTestCase()
{
    // A failure here makes QTest skip the tests, instead of letting them fail one by one for want
    // of a TLS setup.
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
}

void TestMeetingIntelligence::init()
{
    m_fixture = std::make_unique<VoiceMeetingsFixture>();
}

void TestMeetingIntelligence::cleanup()
{
    // Tears the services down right after the test, while its temporary folder is still the
    // current one, and not at the start of the next.
    m_fixture.reset();
}

void TestMeetingIntelligence::addMeeting()
{
    MeetingRecord record;
    record.id = m_id;
    record.startedAt = QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC);
    // Ten minutes long: 8:00 to 8:10 UTC, before the times the operations are expected to stamp.
    record.endedAt = record.startedAt.addSecs(600);
    record.title = u"Kick-off"_s;
    record.source = u"manual"_s;
    record.transcript = u"Speaker 1: Hello\nSpeaker 2: Hi"_s;
    // The spaces around the name are intended. The request must carry the trimmed form, and
    // speaker 2 is left without a name to cover that case too.
    record.speakerNames = {{u"1"_s, u" Ana "_s}};
    // The microphone marks speaker 1 as the host, which is where the host name in the request
    // comes from.
    record.speakerSources =
        QMap<QString, SpeakerSource> {{u"1"_s, SpeakerSource::Microphone}, {u"2"_s, SpeakerSource::Call}};
    record.languageCode = u"en"_s;
    m_fixture->store->add(record);
}

std::optional<MeetingRecord> TestMeetingIntelligence::stored() const
{
    return m_fixture->store->meeting(m_id);
}

std::optional<MeetingRecord> TestMeetingIntelligence::storedAfterRestart() const
{
    // A second store over the same folder has none of the first one's memory, so what it returns
    // must have been written out. It lives for this one lookup only.
    const MeetingStore restarted(AppPaths::underRoot(m_fixture->root.path()), m_fixture->clock, m_fixture->clock);
    return restarted.meeting(m_id);
}

QCoro::Task<> TestMeetingIntelligence::run(const QString& operation, QUuid id)
{
    // This is a plain function that hands on the operation's own task, without a coroutine layer
    // in between. A name other than analyze runs the upload.
    if (operation == "analyze"_L1)
        return m_fixture->intelligence->analyze(id);
    return m_fixture->intelligence->upload(id);
}

std::shared_ptr<StartedTask<void>> TestMeetingIntelligence::startHeld(const QString& operation)
{
    // The answer is a success either way, but the analysis needs a body that parses as notes.
    ScriptedAnswer held {200, operation == "analyze"_L1 ? notes : QByteArray("{}")};
    held.held = true;
    // Queued before the operation starts, so that the request cannot arrive ahead of its answer.
    m_fixture->server.queue(operation, held);
    // Counted before the start because earlier requests may already be there. With an upload on
    // hold this is 1, and the wait below ends at 2.
    const qsizetype before = m_fixture->server.requests().size();
    auto task = startTask(run(operation, m_id));
    // Waits in the event loop, which the client and the server in this process both need to make
    // progress. After ten seconds it only warns; the task is returned all the same and the
    // caller's checks have to notice.
    if (!QTest::qWaitFor([&] { return m_fixture->server.requests().size() > before; }, 10000))
        qWarning("the request did not arrive");
    return task;
}

void TestMeetingIntelligence::notesAreStoredAndSurviveARestart()
{
    QVERIFY(m_fixture->start());
    addMeeting();
    // Moves the clock before the operation runs, so that the stamp can be told apart from the
    // clock's starting time.
    m_fixture->clock.advance(5min);
    m_fixture->server.queue(u"analyze"_s, {200, notes});

    CoroutineTesting::outcomeOf(m_fixture->intelligence->analyze(m_id));

    MeetingAnalysis expected;
    expected.summary = u"Agreed on the plan."_s;
    expected.actions = {u"Send the deck"_s};
    expected.language = u"en"_s;
    // The clock starts at 9:00 UTC, and the five minutes added above make 9:05.
    expected.generatedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 5), Qt::UTC);
    QCOMPARE(stored()->analysis, std::optional(expected));
    // The same value read from the file: saving must keep the time and the actions exactly, not
    // just the summary.
    QCOMPARE(storedAfterRestart()->analysis, std::optional(expected));
    // The pending mark has to be gone once the task has ended, otherwise the meeting would look
    // busy for good.
    QVERIFY(m_fixture->intelligence->analysing().isEmpty());
    QVERIFY(m_fixture->intelligence->errors().isEmpty());

    // The request as the notes need it: names in the transcript, the host by name.
    QCOMPARE(m_fixture->server.violations(), QStringList());
    const QJsonObject sent = QJsonDocument::fromJson(m_fixture->server.requests().constFirst().body).object();
    // Speaker 1 becomes Ana, without the spaces of the stored name. Speaker 2 has no name, so its
    // label stays as it was.
    QCOMPARE(sent.value("transcript"_L1), QJsonValue(u"Ana: Hello\nSpeaker 2: Hi"_s));
    // Speaker 1 came from the microphone, so the host is given by that speaker's name and in the
    // same spelling as in the transcript. The two must agree for the host to be found there.
    QCOMPARE(sent.value("host_speaker"_L1), QJsonValue(u"Ana"_s));
    QCOMPARE(sent.value("language_hint"_L1), QJsonValue(u"en"_s));
    QCOMPARE(sent.value("title"_L1), QJsonValue(u"Kick-off"_s));
}

void TestMeetingIntelligence::uploadStampsTheMeetingAndSurvivesARestart()
{
    QVERIFY(m_fixture->start());
    addMeeting();
    m_fixture->clock.advance(42s);
    m_fixture->server.queue(u"upload"_s, {200, "{}"});

    CoroutineTesting::outcomeOf(m_fixture->intelligence->upload(m_id));

    // 9:00:00 plus the 42 seconds added above. The seconds also show that the file does not round
    // to minutes.
    const QDateTime uploadedAt(QDate(2024, 3, 5), QTime(9, 0, 42), Qt::UTC);
    QCOMPARE(stored()->uploadedAt, std::optional(uploadedAt));
    QCOMPARE(storedAfterRestart()->uploadedAt, std::optional(uploadedAt));
    QVERIFY(m_fixture->intelligence->uploading().isEmpty());
    QCOMPARE(m_fixture->server.violations(), QStringList());
}

void TestMeetingIntelligence::aSecondRequestWhilePendingSendsNothing_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("analyze") << u"analyze"_s;
    QTest::newRow("upload") << u"upload"_s;
}

void TestMeetingIntelligence::aSecondRequestWhilePendingSendsNothing()
{
    QFETCH(QString, operation);

    QVERIFY(m_fixture->start());
    addMeeting();
    const auto first = startHeld(operation);
    const MeetingIntelligence::Ids pending {m_id};
    // While the request is held, the meeting is in the set that belongs to this operation.
    QCOMPARE(operation == "analyze"_L1 ? m_fixture->intelligence->analysing() : m_fixture->intelligence->uploading(),
             pending);

    const auto second = startTask(run(operation, m_id));
    // Checked without a wait in between: the second call has to end by itself at once and not
    // queue up behind the first.
    QVERIFY(second->finished);
    m_fixture->server.releaseHeld();
    // The lambda runs the event loop's wait until the first task has received its answer, which
    // must happen before the request count means anything.
    QVERIFY(QTest::qWaitFor([&] { return first->finished; }, 10000));
    // Still one, so the second call did not send its request later either.
    QCOMPARE(m_fixture->server.requests().size(), 1);
    QVERIFY(m_fixture->intelligence->analysing().isEmpty() && m_fixture->intelligence->uploading().isEmpty());
    // A new request once the first has ended goes out.
    m_fixture->server.queue(operation, {200, operation == "analyze"_L1 ? notes : QByteArray("{}")});
    CoroutineTesting::outcomeOf(run(operation, m_id));
    // The guard lasts only as long as the pending request. Were the mark not removed at the end,
    // this call would be swallowed and the count would stay at 1.
    QCOMPARE(m_fixture->server.requests().size(), 2);
}

void TestMeetingIntelligence::unknownMeetingSendsNothing_data()
{
    // QTest finds the rows through the name of the test, so this slot has to exist even though it
    // borrows the rows of another test.
    aSecondRequestWhilePendingSendsNothing_data();
}

void TestMeetingIntelligence::unknownMeetingSendsNothing()
{
    QFETCH(QString, operation);

    QVERIFY(m_fixture->start());
    addMeeting();
    // Watches the signal as well as the requests: an unknown identifier must not even clear an
    // error entry.
    QSignalSpy changes(m_fixture->intelligence.get(), &MeetingIntelligence::errorsChanged);
    // A meeting is stored, but the identifier asked for is a fresh one, so the lookup fails for
    // that reason and not because the store is empty.
    CoroutineTesting::outcomeOf(run(operation, QUuid::createUuid()));
    QCOMPARE(m_fixture->server.requests().size(), 0);
    QCOMPARE(changes.size(), 0);
}

void TestMeetingIntelligence::meetingDeletedWhilePending()
{
    QVERIFY(m_fixture->start());
    addMeeting();
    const auto analysis = startHeld(u"analyze"_s);
    // The request is already at the service, so the answer will come back for a meeting that no
    // longer exists.
    m_fixture->store->deleteMeeting(*stored(), false);
    m_fixture->server.releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return analysis->finished; }, 10000));

    // The late notes must not bring the meeting back. A version that saved the record it had
    // copied at the start would do just that.
    QCOMPARE(stored(), std::nullopt);
    QCOMPARE(m_fixture->store->meetings().size(), 0);
    QVERIFY(m_fixture->intelligence->analysing().isEmpty());
    // A deleted meeting is no failure, so no error text is left behind under its identifier.
    QVERIFY(m_fixture->intelligence->errors().isEmpty());
}

void TestMeetingIntelligence::namesEditedWhilePending()
{
    QVERIFY(m_fixture->start());
    addMeeting();
    const auto analysis = startHeld(u"analyze"_s);
    // Changes the names after the request has gone out and before its answer comes back.
    m_fixture->store->setSpeakerNames({{u"1"_s, u"Ana"_s}, {u"2"_s, u"Ben"_s}}, m_id);
    m_fixture->server.releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return analysis->finished; }, 10000));

    const QMap<QString, QString> edited {{u"1"_s, u"Ana"_s}, {u"2"_s, u"Ben"_s}};
    // The notes have to be added to the record as it is now. Writing back a copy from the start of
    // the request would restore the old name and lose Ben.
    QCOMPARE(stored()->speakerNames, edited);
    QCOMPARE(stored()->analysis->summary, u"Agreed on the plan."_s);
    QCOMPARE(storedAfterRestart()->speakerNames, edited);
}

void TestMeetingIntelligence::failuresLandInErrors_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("endpoint"); // %1: the loopback port
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("error");

    const QString endpoint = u"https://127.0.0.1:%1/api/dictation-token"_s;
    const QString notLinked = u"Link your Tamso account in Settings to use meeting notes."_s;
    // Shared by most rows. The rows that expect the not-linked text have it too, so that text
    // cannot come from the service's answer.
    const ScriptedAnswer limit {429, R"({"error":"rate_limited"})"};
    QTest::newRow("analyze, refused") << u"analyze"_s << endpoint << limit
                                      << u"Daily meeting-notes limit reached. Try again tomorrow."_s;
    // Host and scheme are right but the path is another one. The operation counts this as not
    // linked.
    QTest::newRow("analyze, not linked") << u"analyze"_s << u"https://127.0.0.1:%1/token"_s << limit << notLinked;
    // The path is right this time, but the scheme is plain http, which also counts as not linked.
    QTest::newRow("analyze, http endpoint")
        << u"analyze"_s << u"http://127.0.0.1:%1/api/dictation-token"_s << limit << notLinked;
    // The body is not JSON, so the text can only use the status code: 500 ends up in the message.
    QTest::newRow("upload, refused") << u"upload"_s << endpoint << ScriptedAnswer {500, "oops"}
                                     << u"Tamso could not process the meeting (HTTP 500)."_s;
    QTest::newRow("upload, not linked") << u"upload"_s << QString() << limit << notLinked;
}

// A failure leaves the meeting as it was.
void TestMeetingIntelligence::failuresLandInErrors()
{
    QFETCH(QString, operation);
    QFETCH(QString, endpoint);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, error);

    QVERIFY(m_fixture->start());
    m_fixture->setTokenEndpoint(endpoint);
    addMeeting();
    // A full copy taken before the run, so that the comparison afterwards covers the whole record
    // and not just the notes or the upload time.
    const std::optional<MeetingRecord> before = stored();
    m_fixture->server.setAnswer(answer);

    CoroutineTesting::outcomeOf(run(operation, m_id));
    // Exactly one entry, under the identifier of the meeting, whichever operation failed.
    const MeetingIntelligence::ErrorTexts expected {{m_id, error}};
    QCOMPARE(m_fixture->intelligence->errors(), expected);
    QCOMPARE(stored(), before);
    // A failure has to remove the pending mark just as a success does, or the user could not try
    // again.
    QVERIFY(m_fixture->intelligence->analysing().isEmpty() && m_fixture->intelligence->uploading().isEmpty());
}

void TestMeetingIntelligence::bothOperationsShareTheErrorEntry_data()
{
    QTest::addColumn<bool>("analysisStartsBeforeTheUploadFails");
    QTest::addColumn<bool>("errorLeft");

    // The analysis starts and clears an entry that is still empty, the upload fails and sets it,
    // and the analysis succeeds without touching it. The error stays.
    QTest::newRow("analysis started before the failure") << true << true;
    // The upload fails and sets the entry, then the analysis starts and clears it. Nothing sets it
    // again, so no error is left.
    QTest::newRow("analysis started after the failure") << false << false;
}

// Each operation clears the entry when it starts and sets it when it fails; a success never touches it.
void TestMeetingIntelligence::bothOperationsShareTheErrorEntry()
{
    QFETCH(bool, analysisStartsBeforeTheUploadFails);
    QFETCH(bool, errorLeft);

    QVERIFY(m_fixture->start());
    addMeeting();
    const QString uploadError = u"Tamso could not process the meeting (HTTP 503)."_s;
    ScriptedAnswer failedUpload {503, QByteArray()};
    failedUpload.held = true;
    m_fixture->server.queue(u"upload"_s, failedUpload);
    const auto upload = startTask(m_fixture->intelligence->upload(m_id));
    // The upload must have arrived before anything else starts. Its own clearing of the entry is
    // then over and cannot fall in the middle of the sequence.
    QVERIFY(QTest::qWaitFor([&] { return m_fixture->server.heldCount() == 1; }, 10000));

    // Stays null when the analysis is to start only after the failure; the wait below allows for
    // that.
    std::shared_ptr<StartedTask<void>> analysis;
    if (analysisStartsBeforeTheUploadFails)
        analysis = startHeld(u"analyze"_s);
    m_fixture->server.releaseHeld(); // the upload fails (and the analysis succeeds)
    // Both tasks must have ended, as the answers are released together and may be handled in
    // either order. The result is the same in both, since a successful analysis leaves the entry
    // alone.
    QVERIFY(QTest::qWaitFor([&] { return upload->finished && (!analysis || analysis->finished); }, 10000));
    if (!analysisStartsBeforeTheUploadFails) {
        // Makes sure that the error was there, so that its absence at the end is the work of the
        // analysis.
        QCOMPARE(m_fixture->intelligence->errors().value(m_id), uploadError);
        m_fixture->server.queue(u"analyze"_s, {200, notes});
        CoroutineTesting::outcomeOf(m_fixture->intelligence->analyze(m_id));
    }

    // The analysis succeeded in both rows, so its notes are stored even where the upload's error
    // remains.
    QVERIFY(stored()->analysis);
    QCOMPARE(m_fixture->intelligence->errors().contains(m_id), errorLeft);
    if (errorLeft)
        QCOMPARE(m_fixture->intelligence->errors().value(m_id), uploadError);
}

void TestMeetingIntelligence::propertiesNotifyOnEveryChange()
{
    QVERIFY(m_fixture->start());
    addMeeting();
    // Both spies are set up before the operation starts, because the first changes may be
    // signalled as soon as it is called.
    QSignalSpy analysing(m_fixture->intelligence.get(), &MeetingIntelligence::analysingChanged);
    QSignalSpy errors(m_fixture->intelligence.get(), &MeetingIntelligence::errorsChanged);
    m_fixture->server.queue(u"analyze"_s, {200, notes});
    CoroutineTesting::outcomeOf(m_fixture->intelligence->analyze(m_id));
    // Entered and left; the error entry cleared though there was none.
    QCOMPARE(analysing.size(), 2);
    // The one signal comes from clearing at the start; the success at the end adds none.
    QCOMPARE(errors.size(), 1);
}

TAMSO_TEST_GUILESS_MAIN(TestMeetingIntelligence)
#include "TestMeetingIntelligence.moc"
