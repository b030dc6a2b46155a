// The settings window's Meetings page offscreen on virtual time: the real
// meeting store on a temporary disk, the real usage and appointments sync
// against the loopback meeting-notes service, a recorder and the desktop's
// calendars played by fakes.
#include "FileTesting.h"
#include "SettingsFixture.h"
#include "TestMain.h"
#include "WidgetTesting.h"
#include "core/KeychainAccount.h"
#include "design/ClampedPlainText.h"
#include "design/ElidedLabel.h"
#include "design/TamsoButton.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoSection.h"
#include "design/TamsoSwitch.h"
#include "design/TamsoTag.h"
#include "design/TamsoToggleRow.h"
#include "settings/MeetingRow.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// QTest columns and QFETCH need the type known to Qt's meta-type system. The macro has to stand
// outside any namespace and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(CalendarAuthorization)

namespace {

// The texts are written out in full and not taken from the page, so a change of wording there
// fails here until both are changed together.
const QString signedInDetailAnalyze = u"The transcript goes to Tamso's model right away: summary, what was agreed, "
                                      u"objections and suggestions - in the meeting's own language."_s;
const QString unlinkedAnalyze = u"Link your Tamso account under Account to have meetings summarised."_s;
const QString signedInDetailSync = u"Meetings booked in Tamso are offered for recording two minutes before they "
                                   u"start, and the notes can go straight to your dashboard."_s;
const QString unlinkedSync = u"Link your Tamso account under Account to sync booked meetings."_s;
// The loopback service may be slow to answer under a loaded test run.
constexpr std::chrono::seconds serviceWait {10};

// The first text goes with access that is granted or not yet decided, the second with access that
// is restricted, denied or just refused.
const QString calendarDetail =
    u"Events with a Google Meet, Zoom or Teams link are offered for recording as they start - from any calendar "
    u"your desktop's calendar knows (Google, Outlook, iCloud). Tamso only reads; it never changes an event."_s;
const QString calendarDeclined = u"Tamso Rorev cannot read your calendars. Add them to your desktop's calendar "
                                 u"(GNOME Calendar or Evolution), then turn this on again."_s;

// A window whose settings hold a linked account, or only the e-mail of one
// whose token is gone.
struct Linked
{
    bool signedIn = true;
    // Values the settings file starts with. windowFor() writes the account e-mail on top, so an
    // e-mail given here under the same key is replaced.
    QJsonObject defaults = {};
};

// Signed in and signed out differ only by the token in the secrets; the e-mail is stored either
// way. The account doesn't count as signed in the moment this returns, so tests that need it wait
// for isSignedIn().
std::unique_ptr<SettingsFixture> windowFor(Linked linked)
{
    QMap<QString, QByteArray> secrets;
    QJsonObject defaults = linked.defaults;
    if (linked.signedIn)
        secrets.insert(KeychainAccount::endpointToken, VoiceMeetingsFixture::token.toUtf8());
    defaults.insert(u"voice.accountEmail"_s, VoiceMeetingsFixture::email);
    return std::make_unique<SettingsFixture>(secrets, nullptr, defaults);
}

// The record has neither notes nor an upload time, so its row shows no tags until a test sets
// them. The length only moves endedAt: the default of 600 seconds gives a ten-minute meeting.
MeetingRecord recordAt(const QDateTime& startedAt, const QString& title, qint64 seconds = 600)
{
    MeetingRecord record;
    record.id = QUuid::createUuid();
    record.startedAt = startedAt;
    record.endedAt = startedAt.addSecs(seconds);
    record.title = title;
    record.source = u"manual"_s;
    record.transcript = u"Speaker 1: Hello."_s;
    return record;
}

// The tests need notes to be present and don't look at what they say, so the lists stay empty.
MeetingAnalysis someNotes(const QDateTime& at)
{
    return MeetingAnalysis {u"Agreed on the plan."_s, {}, {}, {}, std::nullopt, at};
}

// The service counts in seconds while the page writes whole minutes, so usageJson(120, 3600) is
// read as 2 of 60 minutes.
QByteArray usageJson(qint64 used, qint64 cap, bool unlimited = false)
{
    return QJsonDocument(QJsonObject {{u"used_seconds"_s, used}, {u"cap_seconds"_s, cap}, {u"unlimited"_s, unlimited}})
        .toJson(QJsonDocument::Compact);
}

// The list is wrapped in an object under "meetings"; an empty list gives an empty array and not an
// absent key.
QByteArray bookingsJson(const QList<QJsonObject>& meetings)
{
    QJsonArray array;
    for (const QJsonObject& meeting : meetings)
        array.append(meeting);
    return QJsonDocument(QJsonObject {{u"meetings"_s, array}}).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test function builds its own window, so settings, stored meetings and scripted answers
// don't carry over from one test or data row to the next. The slots ending in _data supply the
// rows for the slot of the same name.
class TestMeetingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void recordCard_data();
    void recordCard();
    void pressesReachTheRecorder();
    void switchesWriteTheirKeys();
    void calendarSwitch_data();
    void calendarSwitch();
    void visibility_data();
    void visibility();
    void recentMeetings();
    void tags_data();
    void tags();
    void rowsFollowTheStoreInPlace();
    void usageRefreshedEachShowing();
    void anAnswerAfterLeavingChangesNothingHere();
    void outsideTextIsPlain();
    void budgetFromTheService_data();
    void budgetFromTheService();
    void bookingsFromTheService();

private:
    // Shows the window on the Meetings page, once the keyring has been read.
    static bool showMeetings(SettingsFixture& fixture);
};

void TestMeetingsPage::initTestCase()
{
    // This comes first because a failure in initTestCase makes QTest skip the test functions, so a
    // loopback service without TLS is reported once, with its reason, instead of as a series of
    // timeouts.
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
    SettingsFixture::registerFonts();
}

// QVERIFY leaves the function it stands in with a plain return, so it can't be used in a helper
// that gives a result. This one reports through its bool, and callers wrap it in QVERIFY to stop
// the test.
bool TestMeetingsPage::showMeetings(SettingsFixture& fixture)
{
    // The readiness flag is tested first, so a fixture that failed to set up is reported at once
    // and not after the ten-second wait.
    if (!fixture.meetingsReady || !eventually([&] { return fixture.settings().keychainChecked(); }, serviceWait))
        return false;
    // The tab is chosen before the window is shown, so the window opens straight on Meetings
    // without showing another page first.
    fixture.router.setTab(SettingsTab::Meetings);
    fixture.show();
    return fixture.meetingsPage().isVisible();
}

// Five phases give only two looks. A failed start looks like idle, and its message is not expected
// on the card; starting and stopping look like recording.
void TestMeetingsPage::recordCard_data()
{
    QTest::addColumn<MeetingRecorder::Phase>("phase");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("recording");

    const QString record = u"Record a meeting now"_s;
    const QString hint = u"Or wait - Tamso asks when a call starts."_s;
    const QString stop = u"Stop and review"_s;
    const QString title = u"Recording Weekly sync"_s;
    // Each kind is wrapped in a Phase because QTest checks the type of a streamed value against
    // its column at run time, and the bare kind is a different type.
    QTest::newRow("idle") << MeetingRecorder::Phase(MeetingRecorder::Phase::Idle) << record << hint << false;
    QTest::newRow("failed") << MeetingRecorder::Phase::failed(u"No microphone"_s) << record << hint << false;
    QTest::newRow("starting") << MeetingRecorder::Phase(MeetingRecorder::Phase::Starting) << stop << title << true;
    QTest::newRow("recording") << MeetingRecorder::Phase(MeetingRecorder::Phase::Recording) << stop << title << true;
    QTest::newRow("stopping") << MeetingRecorder::Phase(MeetingRecorder::Phase::Stopping) << stop << title << true;
}

void TestMeetingsPage::recordCard()
{
    QFETCH(MeetingRecorder::Phase, phase);
    QFETCH(QString, button);
    QFETCH(QString, line);
    QFETCH(bool, recording);

    auto fixture = windowFor({.signedIn = false});
    QVERIFY(showMeetings(*fixture));
    MeetingsPage& page = fixture->meetingsPage();
    // The card follows the recorder while the page is up.
    fixture->recorder.setTitle(u"Weekly sync"_s);
    // The title is set for every row, so the idle and failed rows also show that a known title
    // stays out of the line until a recording is under way.
    fixture->recorder.enter(phase);
    SettingsFixture::settle();

    QCOMPARE(page.recordButton()->text(), button);
    QVERIFY(page.recordButton()->isEnabled());
    // fullText() is the line before it is cut to fit, so this comparison doesn't depend on the
    // width of the window.
    QCOMPARE(page.recordLine()->fullText(), line);
    QCOMPARE(page.recordingMark()->isVisible(), recording);
    QCOMPARE(textColour(page.recordLine()), recording ? TamsoPalette::forest() : TamsoPalette::alpha48());
    if (recording) {
        // The square sits left of the line, in forest.
        QCOMPARE(page.recordingMark()->size(), QSize(7, 7));
        const QImage mark = page.recordingMark()->grab().toImage();
        // Pixel (3, 3) is the middle of the 7 by 7 square. A grabbed image is measured in device
        // pixels, so the point is scaled: at a ratio of 2 it is (6, 6) in a 14 by 14 image.
        QCOMPARE(mark.pixelColor(QPoint(3, 3) * mark.devicePixelRatio()), TamsoPalette::forest());
        // Both positions are mapped to the page, because x() alone is relative to each widget's
        // own parent.
        QVERIFY(page.recordingMark()->mapTo(&page, QPoint(0, 0)).x()
                < page.recordLine()->mapTo(&page, QPoint(0, 0)).x());
    }
    // The button stands at the card's leading edge.
    QVERIFY(page.recordButton()->mapTo(&page, QPoint(0, 0)).x() < page.recordLine()->mapTo(&page, QPoint(0, 0)).x());
}

void TestMeetingsPage::pressesReachTheRecorder()
{
    auto fixture = windowFor({.signedIn = false});
    QVERIFY(showMeetings(*fixture));
    MeetingsPage& page = fixture->meetingsPage();
    FakeMeetingRecorder& recorder = fixture->recorder;

    // The recorder acts only from idle or failed; the page asks each time.
    press(page.recordButton());
    press(page.recordButton());
    // The fake only notes the request and the card still offers a start, so the second press sends
    // another one. The page doesn't hold back repeated presses itself.
    QCOMPARE(recorder.calls, (QStringList {u"start - manual -"_s, u"start - manual -"_s}));

    recorder.enter(MeetingRecorder::Phase::Recording);
    SettingsFixture::settle();
    // The fake goes to Stopping on this press and stays there until finishStop(), which leaves
    // time to look at the card and press again in between.
    press(page.recordButton());
    // Stopping still offers the stop, and a second press asks again.
    QCOMPARE(recorder.phase().kind(), MeetingRecorder::Phase::Stopping);
    QCOMPARE(page.recordButton()->text(), u"Stop and review"_s);
    press(page.recordButton());
    // The first two calls are the starts checked above, so mid(2) leaves only what was sent since
    // the recording began.
    QCOMPARE(recorder.calls.mid(2), (QStringList {u"stop"_s, u"stop"_s}));
    recorder.finishStop();
    SettingsFixture::settle();
    QCOMPARE(page.recordButton()->text(), u"Record a meeting now"_s);
    // Ending the recording from the card doesn't make the page ask for a meeting's review; in
    // these tests that request comes from a row's "Open".
    QVERIFY(fixture->meetingsShown.isEmpty());
}

void TestMeetingsPage::switchesWriteTheirKeys()
{
    auto fixture = windowFor({});
    QVERIFY(showMeetings(*fixture));
    // The analyse and sync rows are disabled until the account is signed in, and a press on them
    // before that would change nothing.
    QVERIFY(eventually([&] { return fixture->account.isSignedIn(); }, serviceWait));
    SettingsFixture::settle();
    MeetingsPage& page = fixture->meetingsPage();
    const QString file = fixture->disk.folder.filePath(u"defaults.json"_s);

    // Each entry holds the row, its key in the settings file and its state when nothing is stored.
    // Recording the screen is the only one of the four that starts off.
    const QList<std::tuple<TamsoToggleRow*, QString, bool>> rows {
        {page.autoDetectRow(), u"meetings.autoDetect"_s, true},
        {page.recordScreenRow(), u"meetings.recordScreen"_s, false},
        {page.autoAnalyzeRow(), u"meetings.autoAnalyze"_s, true},
        {page.calendarSyncRow(), u"meetings.calendarSync"_s, true},
    };
    for (const auto& [row, key, byDefault] : rows) {
        QCOMPARE(row->isOn(), byDefault);
        press(row);
        // The file is read directly after the press, so the new value has to be on disk by the
        // time press() returns. For the screen row that means false on the page becomes true in
        // the file.
        QCOMPARE(jsonFileObject(file).value(key), QJsonValue(!byDefault));
        QCOMPARE(row->isOn(), !byDefault);
    }
}

// "written" lists the values the setting takes, in order, and not just the last one. A refusal
// gives true and then false: the switch is stored as on first and taken back once access is turned
// down.
void TestMeetingsPage::calendarSwitch_data()
{
    QTest::addColumn<CalendarAuthorization>("status");
    QTest::addColumn<bool>("grants");
    QTest::addColumn<bool>("storedOn");
    QTest::addColumn<QList<bool>>("written");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("detail");

    QTest::newRow("not decided, refused: on, then off")
        << CalendarAuthorization::NotDetermined << false << false << QList {true, false} << 1 << calendarDeclined;
    QTest::newRow("not decided, granted")
        << CalendarAuthorization::NotDetermined << true << false << QList {true} << 1 << calendarDetail;
    // Restricted shows the declined text from the start, yet turning the switch on still sends a
    // request, unlike full access, where there is nothing left to ask.
    QTest::newRow("no calendar service: asks again")
        << CalendarAuthorization::Restricted << false << false << QList {true, false} << 1 << calendarDeclined;
    QTest::newRow("full access: nothing asked")
        << CalendarAuthorization::FullAccess << false << false << QList {true} << 0 << calendarDetail;
    // The only row that starts with the setting on. Switching off writes a single false and sends
    // no request, and the declined text stays because the access is still denied.
    QTest::newRow("turned off: nothing asked")
        << CalendarAuthorization::Denied << false << true << QList {false} << 0 << calendarDeclined;
}

void TestMeetingsPage::calendarSwitch()
{
    QFETCH(CalendarAuthorization, status);
    QFETCH(bool, grants);
    QFETCH(bool, storedOn);
    QFETCH(QList<bool>, written);
    QFETCH(int, requests);
    QFETCH(QString, detail);

    // The desktop's calendars don't depend on the linked account, so a signed-out window is enough
    // here.
    auto fixture = windowFor({.signedIn = false, .defaults = {{u"meetings.macCalendar"_s, storedOn}}});
    // The fake is prepared before the page is shown, because the text compared before the press
    // comes from the status read at that moment.
    fixture->calendarEvents.status = status;
    fixture->calendarEvents.grantsAccess = grants;
    QVERIFY(showMeetings(*fixture));
    MeetingsPage& page = fixture->meetingsPage();
    // The status is read whenever the page is shown.
    const bool declinedBefore = status == CalendarAuthorization::Restricted || status == CalendarAuthorization::Denied;
    QCOMPARE(page.desktopCalendarRow()->detail(), declinedBefore ? calendarDeclined : calendarDetail);
    QCOMPARE(page.desktopCalendarRow()->isOn(), storedOn);

    QList<bool> seen;
    // The slot reads the setting each time the signal fires, so a short-lived true is caught as
    // well. The final state alone couldn't tell a refusal from a press that did nothing, as both
    // end at false. Connecting after the page is shown leaves out changes made during setup.
    connect(&fixture->settings(), &SettingsStore::meetingsMacCalendarChanged, this,
            [&] { seen.append(fixture->settings().meetingsMacCalendar()); });
    press(page.desktopCalendarRow());

    QCOMPARE(seen, written);
    QCOMPARE(fixture->calendarEvents.accessRequests, requests);
    // The page reports a change of access once for each request, whether it was granted or
    // refused, and not at all when nothing was asked.
    QCOMPARE(page.calendarAccessChanged(), requests);
    QCOMPARE(page.desktopCalendarRow()->isOn(), written.last());
    QCOMPARE(jsonFileObject(fixture->disk.folder.filePath(u"defaults.json"_s)).value(u"meetings.macCalendar"_s),
             QJsonValue(written.last()));
    QCOMPARE(page.desktopCalendarRow()->detail(), detail);
    QVERIFY(page.desktopCalendarRow()->isEnabled());
}

// The signed-out row has sync on, so the hidden booking row there is due to the account alone, and
// linking later in the same test can reveal it.
void TestMeetingsPage::visibility_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("sync");

    QTest::newRow("signed out") << false << true;
    QTest::newRow("signed in, sync off") << true << false;
    QTest::newRow("signed in, sync on") << true << true;
}

// Auto-analyse is stored as off although it is on by default, so an off switch shows that the row
// displays the stored value even while it is disabled.
void TestMeetingsPage::visibility()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, sync);

    // The stored values stay whatever the rows show.
    auto fixture = windowFor(
        {.signedIn = signedIn, .defaults = {{u"meetings.calendarSync"_s, sync}, {u"meetings.autoAnalyze"_s, false}}});
    QVERIFY(showMeetings(*fixture));
    // showMeetings() has already waited for the keyring, so in the signed-out row "not signed in"
    // is the outcome of reading it and not just the state before.
    QVERIFY(eventually([&] { return fixture->account.isSignedIn() == signedIn; }, serviceWait));
    SettingsFixture::settle();
    MeetingsPage& page = fixture->meetingsPage();

    QVERIFY(page.autoDetectRow()->isEnabled());
    QVERIFY(page.recordScreenRow()->isEnabled());
    QVERIFY(page.desktopCalendarRow()->isEnabled());
    QCOMPARE(page.autoAnalyzeRow()->isEnabled(), signedIn);
    QCOMPARE(page.calendarSyncRow()->isEnabled(), signedIn);
    QCOMPARE(page.autoAnalyzeRow()->detail(), signedIn ? signedInDetailAnalyze : unlinkedAnalyze);
    QCOMPARE(page.calendarSyncRow()->detail(), signedIn ? signedInDetailSync : unlinkedSync);
    QCOMPARE(page.autoAnalyzeRow()->isOn(), false);
    QCOMPARE(page.calendarSyncRow()->isOn(), sync);
    // The booking row needs both the account and sync; the budget row needs only the account.
    QCOMPARE(page.bookingRow()->isVisible(), signedIn && sync);
    QCOMPARE(page.budgetRow()->isVisible(), signedIn);
    if (signedIn && sync) {
        // Right under the calendar row, the budget under it.
        const int calendarBottom =
            page.desktopCalendarRow()->mapTo(&page, QPoint(0, 0)).y() + page.desktopCalendarRow()->height();
        const int bookingTop = page.bookingRow()->mapTo(&page, QPoint(0, 0)).y();
        // A gap from zero up to the section's spacing plus one pixel counts as right under; a
        // larger one would mean that something else stands between the two rows.
        QVERIFY(bookingTop >= calendarBottom && bookingTop - calendarBottom <= TamsoSection::contentSpacing + 1);
        QVERIFY(page.budgetRow()->mapTo(&page, QPoint(0, 0)).y() > bookingTop);
    }

    // A click on a disabled row changes nothing.
    if (!signedIn) {
        // Sync is on in this row, so a press that got through would turn it off and show up in the
        // next comparison.
        press(page.calendarSyncRow());
        QCOMPARE(fixture->settings().meetingsCalendarSync(), sync);
        // Linking later shows the rows at once.
        fixture->settings().saveEndpointToken(VoiceMeetingsFixture::token);
        // The e-mail has been in the settings from the start, so saving the token is all it takes
        // to sign in, with the page still open.
        QVERIFY(eventually([&] { return fixture->account.isSignedIn(); }, serviceWait));
        SettingsFixture::settle();
        QVERIFY(page.autoAnalyzeRow()->isEnabled());
        QCOMPARE(page.autoAnalyzeRow()->detail(), signedInDetailAnalyze);
        QVERIFY(page.bookingRow()->isVisible());
        QVERIFY(page.budgetRow()->isVisible());
    }
}

// The list is followed through an empty store, one meeting more than it shows, and one more
// arrival that pushes the oldest row out.
void TestMeetingsPage::recentMeetings()
{
    auto fixture = windowFor({.signedIn = false});
    QVERIFY(showMeetings(*fixture));
    MeetingsPage& page = fixture->meetingsPage();
    QVERIFY(page.nothingRecorded()->isVisible());
    QCOMPARE(page.nothingRecorded()->text(), u"Nothing recorded yet. Meetings appear here with their notes, and stay "
                                             u"on this computer until you delete them."_s);
    QVERIFY(page.meetingRows().isEmpty());

    // 13 meetings, the newest last added: it stands first.
    MeetingStore& store = *fixture->voice.store;
    // The seconds are there to be dropped: the rows below write 15:07:09 as 3:07 PM.
    const QDateTime first(QDate(2024, 3, 5), QTime(15, 7, 9), Qt::UTC);
    QList<MeetingRecord> records;
    // Starts run from March 5 for index 0 to March 17 for index 12, each meeting lasting 90
    // seconds. The list holds 12 rows, so "Meeting 0" is the one left out.
    for (int index = 0; index < 13; ++index) {
        records.append(recordAt(first.addDays(index), u"Meeting %1"_s.arg(index), 90));
        store.add(records.last());
    }
    SettingsFixture::settle();
    QVERIFY(!page.nothingRecorded()->isVisible());
    QCOMPARE(page.meetingRows().size(), 12);
    for (int index = 0; index < 12; ++index) {
        MeetingRow* row = page.meetingRows().at(index);
        // The rows run backwards through the records: row 0 is record 12 and row 11 is record 1.
        QCOMPARE(row->id(), records.at(12 - index).id);
        QVERIFY(row->isVisible());
        // The divider belongs to the row beneath it, so the first row hides its own.
        QCOMPARE(row->divider()->isVisible(), index > 0);
        if (index > 0) {
            const MeetingRow* above = page.meetingRows().at(index - 1);
            QVERIFY(row->mapTo(&page, QPoint(0, 0)).y() > above->mapTo(&page, QPoint(0, 0)).y());
        }
    }
    // As a history card writes its date, in en_US; the length in whole minutes.
    MeetingRow* oldestShown = page.meetingRows().last();
    // The last row is record 1, one day after March 5. The escaped character is the narrow
    // no-break space before AM or PM; an ordinary space would not compare equal.
    QCOMPARE(oldestShown->date()->text(), u"Mar 6, 3:07\u202FPM"_s);
    // 90 seconds is one and a half minutes and is written as 2, so the length is not simply cut
    // down to whole minutes.
    QCOMPARE(oldestShown->length()->text(), u"2 MIN"_s);
    QCOMPARE(oldestShown->title()->fullText(), u"Meeting 1"_s);

    // "Open" asks for that meeting's review, once.
    press(oldestShown->openButton());
    QCOMPARE(fixture->meetingsShown, QList {records.at(1).id});

    // A meeting that ends while the page is up comes first at once.
    MeetingRecord latest = recordAt(first.addDays(-30), u"Just now"_s);
    // This meeting starts 30 days before the first one, on February 4, and still goes to the top,
    // so the order follows when meetings were added and not when they started.
    store.add(latest);
    SettingsFixture::settle();
    QCOMPARE(page.meetingRows().first()->id(), latest.id);
    QCOMPARE(page.meetingRows().first()->date()->text(), u"Feb 4, 3:07\u202FPM"_s);
    QCOMPARE(page.meetingRows().size(), 12);
    // The new row and records 12 down to 2 make up the twelve, so record 1, last until now, has
    // dropped out.
    QCOMPARE(page.meetingRows().last()->id(), records.at(2).id);
    QVERIFY(page.meetingRows().first()->mapTo(&page, QPoint(0, 0)).y()
            < page.meetingRows().at(1)->mapTo(&page, QPoint(0, 0)).y());
}

void TestMeetingsPage::tags_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<bool>("sent");

    QTest::newRow("neither") << false << false;
    QTest::newRow("notes") << true << false;
    QTest::newRow("sent without notes") << false << true;
    QTest::newRow("notes and sent") << true << true;
}

// Notes and upload time are set independently of each other, so each tag has to follow its own
// field; a meeting can be sent without notes.
void TestMeetingsPage::tags()
{
    QFETCH(bool, notes);
    QFETCH(bool, sent);

    auto fixture = windowFor({.signedIn = false});
    QVERIFY(showMeetings(*fixture));
    const QDateTime at(QDate(2024, 3, 5), QTime(15, 7), Qt::UTC);
    MeetingRecord record = recordAt(at, u"Tagged"_s);
    if (notes)
        record.analysis = someNotes(at);
    if (sent)
        record.uploadedAt = at.addSecs(3600);
    fixture->voice.store->add(record);
    SettingsFixture::settle();

    // value(0) gives a null pointer when the list is empty, where at(0) would abort the whole run.
    // The check that follows then fails only this data row.
    MeetingRow* row = fixture->meetingsPage().meetingRows().value(0);
    QVERIFY(row);
    QCOMPARE(row->notesTag()->isVisible(), notes);
    QCOMPARE(row->sentTag()->isVisible(), sent);
    // Tags show their text in capitals.
    QCOMPARE(row->notesTag()->text(), u"NOTES"_s);
    QCOMPARE(row->sentTag()->text(), u"SENT"_s);
    // "Notes" then "Sent", then "Open" at the trailing edge.
    const auto left = [&](QWidget* widget) {
        return widget->mapTo(row, QPoint(0, 0)).x();
    };
    if (notes && sent)
        QVERIFY(left(row->notesTag()) < left(row->sentTag()));
    // Only visible tags are compared, because a hidden widget isn't placed by the layout and its
    // position says nothing.
    for (TamsoTag* tag : {row->notesTag(), row->sentTag()}) {
        if (tag->isVisible()) {
            QVERIFY(left(row->title()) < left(tag));
            QVERIFY(left(tag) < left(row->openButton()));
        }
    }
}

// Rows have to be reused and not rebuilt when the store changes, which is checked by comparing
// widget pointers and not what the rows show.
void TestMeetingsPage::rowsFollowTheStoreInPlace()
{
    auto fixture = windowFor({.signedIn = false});
    QVERIFY(showMeetings(*fixture));
    MeetingsPage& page = fixture->meetingsPage();
    MeetingStore& store = *fixture->voice.store;
    const QDateTime at(QDate(2024, 3, 5), QTime(15, 7), Qt::UTC);
    MeetingRecord older = recordAt(at, u"Older"_s);
    MeetingRecord newer = recordAt(at.addDays(1), u"Newer"_s);
    store.add(older);
    store.add(newer);
    SettingsFixture::settle();
    // This copy keeps the widget pointers, newest first: index 0 is "Newer" and index 1 is
    // "Older".
    const QList<MeetingRow*> before = page.meetingRows();
    QCOMPARE(before.size(), 2);

    // Notes arrive for the older one: both rows stay the same widgets.
    older.analysis = someNotes(at);
    // The local copy still has the id it was added with, so the store can match it to the meeting
    // it already holds.
    store.update(older);
    SettingsFixture::settle();
    QCOMPARE(page.meetingRows(), before);
    QVERIFY(before.at(1)->notesTag()->isVisible());

    // Deleted ones go, and the last one leaves the nothing-recorded text.
    QPointer<MeetingRow> gone = before.at(0);
    store.deleteMeeting(newer, false);
    SettingsFixture::settle();
    // A QPointer turns null when its object is destroyed, so this shows that the row was deleted
    // and not just hidden. It is checked after settling, which gives a deferred deletion time to
    // run.
    QVERIFY(!gone);
    QCOMPARE(page.meetingRows(), QList {before.at(1)});
    // The remaining row was second and had a divider. It is the same widget, so the page has to
    // update the divider of rows it keeps.
    QVERIFY(!page.meetingRows().first()->divider()->isVisible());
    store.deleteMeeting(older, false);
    SettingsFixture::settle();
    QVERIFY(page.meetingRows().isEmpty());
    QVERIFY(page.nothingRecorded()->isVisible());
}

// Usage should be asked for once each time the Meetings page comes into view, whether by changing
// tabs or by opening the window on it, and not while another page is up.
void TestMeetingsPage::usageRefreshedEachShowing()
{
    auto fixture = windowFor({});
    QVERIFY(fixture->voice.connect());
    // This stays the answer for each usage request in the test, so the requests can be counted
    // without scripting them one by one.
    fixture->voice.server.setAnswer({200, usageJson(120, 3600)});
    const auto usageRequests = [&] {
        return fixture->voice.server.requestsFor(u"usage"_s).size();
    };

    // Shown on another page: nothing asked.
    QVERIFY(eventually([&] { return fixture->settings().keychainChecked(); }, serviceWait));
    // showMeetings() is not used here because it would open the window on Meetings and send the
    // first request too early.
    fixture->router.setTab(SettingsTab::Capture);
    fixture->show();
    QVERIFY(eventually([&] { return fixture->account.isSignedIn(); }, serviceWait));
    // There is no event to wait for when nothing should happen, so a short real wait gives a stray
    // request time to reach the server.
    QTest::qWait(100);
    QCOMPARE(usageRequests(), 0);

    fixture->router.setTab(SettingsTab::Meetings);
    SettingsFixture::settle();
    QVERIFY(eventually([&] { return fixture->usage->budget().has_value(); }, serviceWait));
    QCOMPARE(usageRequests(), 1);
    QCOMPARE(fixture->meetingsPage().budgetLine()->text(), u"2 of 60 free meeting minutes used this month."_s);

    // Another page and back: once more.
    fixture->router.setTab(SettingsTab::Account);
    SettingsFixture::settle();
    fixture->router.setTab(SettingsTab::Meetings);
    SettingsFixture::settle();
    QVERIFY(eventually([&] { return usageRequests() == 2; }, serviceWait));

    // Closed on another page and shown there again: nothing; shown on this one: once.
    fixture->router.setTab(SettingsTab::Capture);
    // The window is closed and reopened with Capture selected, so opening the window alone must
    // not count as showing the Meetings page.
    fixture->window().close();
    SettingsFixture::settle();
    fixture->show();
    QTest::qWait(100);
    QCOMPARE(usageRequests(), 2);
    // The tab changes while the window is closed, so the change of tab and the opening together
    // must lead to one request, not two.
    fixture->window().close();
    fixture->router.setTab(SettingsTab::Meetings);
    fixture->show();
    QVERIFY(eventually([&] { return usageRequests() == 3; }, serviceWait));
    // The wait above ends as soon as the third request is in; this pause would let a fourth arrive
    // before the final count.
    QTest::qWait(100);
    QCOMPARE(usageRequests(), 3);
}

void TestMeetingsPage::anAnswerAfterLeavingChangesNothingHere()
{
    auto fixture = windowFor({});
    QVERIFY(fixture->voice.connect());
    // A held answer stays with the server until releaseHeld(), so the test decides that it arrives
    // after the page has been left.
    ScriptedAnswer held {200, usageJson(1799, 3600)};
    held.held = true;
    fixture->voice.server.setAnswer(held);
    QVERIFY(showMeetings(*fixture));
    QVERIFY(eventually([&] { return fixture->account.isSignedIn(); }, serviceWait));
    // The sign-in shows the budget row; the usage asked when the page came.
    QVERIFY(eventually([&] { return fixture->voice.server.heldCount() == 1; }, serviceWait));
    MeetingsPage& page = fixture->meetingsPage();
    SettingsFixture::settle();
    QCOMPARE(page.budgetLine()->text(), u"Checking your meeting time for this month…"_s);

    // The page is left before the answer is released; the other way round, the page could still be
    // showing when it arrives.
    fixture->router.setTab(SettingsTab::Capture);
    SettingsFixture::settle();
    fixture->voice.server.releaseHeld();
    // The shared usage takes the answer; the page, no longer shown, is left as it was.
    QVERIFY(eventually([&] { return fixture->usage->budget().has_value(); }, serviceWait));
    SettingsFixture::settle();
    QCOMPARE(page.budgetLine()->text(), u"Checking your meeting time for this month…"_s);

    // Back on the page, it shows what the usage holds, and asks again.
    fixture->voice.server.setAnswer({200, usageJson(1799, 3600)});
    fixture->router.setTab(SettingsTab::Meetings);
    SettingsFixture::settle();
    // The first, late answer is already in the shared usage, so the line can be filled on return
    // without waiting. Both answers carry the same numbers, so it reads the same whether or not
    // the second has arrived.
    QCOMPARE(page.budgetLine()->text(), u"29 of 60 free meeting minutes used this month."_s);
    // One request is the held one and the other comes from returning to the page.
    QVERIFY(eventually([&] { return fixture->voice.server.requestsFor(u"usage"_s).size() == 2; }, serviceWait));
}

// Titles and service messages come from outside the app. The tags would disappear if a text were
// taken as rich text, and the %1 would be lost if it were used as a format string and filled in
// later.
void TestMeetingsPage::outsideTextIsPlain()
{
    auto fixture = windowFor({});
    QVERIFY(fixture->voice.connect());
    // The queued answer is meant for the bookings and the general one for the usage, so each line
    // ends up with its own message and a mix-up would show.
    fixture->voice.server.queue(u"upcoming"_s, {503, R"({"message":"<i>503</i>"})"});
    fixture->voice.server.setAnswer({503, R"({"message":"<b>usage</b> %1"})"});
    QVERIFY(showMeetings(*fixture));
    QVERIFY(eventually([&] { return fixture->account.isSignedIn(); }, serviceWait));
    MeetingsPage& page = fixture->meetingsPage();

    fixture->recorder.setTitle(u"<b>Q3</b> %1"_s);
    fixture->recorder.enter(MeetingRecorder::Phase::Recording);
    fixture->voice.store->add(recordAt(QDateTime(QDate(2024, 3, 5), QTime(15, 7), Qt::UTC), u"<b>Q3</b> %1"_s));
    // Bookings are not fetched merely by showing the page here, so the refresh is what brings in
    // the error for the booking line.
    press(page.refreshButton());
    QVERIFY(eventually([&] { return fixture->appointments->lastError().has_value(); }, serviceWait));
    QVERIFY(eventually([&] { return fixture->usage->lastError().has_value(); }, serviceWait));
    SettingsFixture::settle();

    QCOMPARE(page.recordLine()->text(), u"Recording <b>Q3</b> %1"_s);
    QCOMPARE(page.recordLine()->textFormat(), Qt::PlainText);
    MeetingRow* row = page.meetingRows().value(0);
    QVERIFY(row);
    QCOMPARE(row->title()->text(), u"<b>Q3</b> %1"_s);
    QCOMPARE(row->title()->textFormat(), Qt::PlainText);
    QCOMPARE(page.bookingLine()->shownText(), u"<i>503</i>"_s);
    QCOMPARE(page.budgetLine()->text(), u"<b>usage</b> %1"_s);

    // A title longer than the row is cut on its one line.
    fixture->voice.store->add(recordAt(QDateTime(QDate(2024, 3, 6), QTime(15, 7), Qt::UTC), QString(400, u'W')));
    SettingsFixture::settle();
    // The newest meeting stands first, so value(0) is the long title and value(1) the short one it
    // is measured against.
    ElidedLabel* title = page.meetingRows().value(0)->title();
    QVERIFY(title->text().endsWith(u'…'));
    // The same height as a short title means the long one stayed on one line and did not wrap.
    QCOMPARE(title->height(), page.meetingRows().value(1)->title()->height());
    // The right edge is checked too, since a title that widened its row instead of being cut would
    // run past the page.
    QVERIFY(title->mapTo(&page, QPoint(title->width(), 0)).x() <= page.width());
}

void TestMeetingsPage::budgetFromTheService_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("usedUp");

    // 1799 seconds is one short of 30 minutes and is written as 29, so used time is cut down to
    // whole minutes and not rounded up.
    QTest::newRow("part used") << usageJson(1799, 3600) << u"29 of 60 free meeting minutes used this month."_s << false;
    // Used time equal to the cap already counts as used up; it doesn't have to go over.
    QTest::newRow("used up") << usageJson(3600, 3600)
                             << u"Your free 60 minutes of meeting time this month are used up. Meetings continue on "
                                u"a paid plan."_s
                             << true;
    // The used time is well over the cap here, so the unlimited flag has to win over the numbers,
    // in the text as well as in the colour.
    QTest::newRow("unlimited") << usageJson(9000, 3600, true) << u"Meetings are unlimited on your plan."_s << false;
}

void TestMeetingsPage::budgetFromTheService()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, line);
    QFETCH(bool, usedUp);

    auto fixture = windowFor({});
    QVERIFY(fixture->voice.connect());
    fixture->voice.server.setAnswer({200, answer});
    QVERIFY(showMeetings(*fixture));
    // The line shows a checking text until the answer is in, so the test waits for the budget and
    // then lets the page settle.
    QVERIFY(eventually([&] { return fixture->usage->budget().has_value(); }, serviceWait));
    SettingsFixture::settle();

    MeetingsPage& page = fixture->meetingsPage();
    QCOMPARE(page.budgetLine()->text(), line);
    const QColor colour = usedUp ? TamsoPalette::honeyInk() : TamsoPalette::alpha56();
    QCOMPARE(textColour(page.budgetLine()), colour);
    // The bar: 2 × 14, in forest or honey ink, left of the line.
    QCOMPARE(page.budgetBar()->size(), QSize(2, 14));
    const QImage bar = page.budgetBar()->grab().toImage();
    // The point lies halfway down the bar and is scaled to device pixels: at a ratio of 2 it is
    // (2, 14) in a 4 by 28 image.
    QCOMPARE(bar.pixelColor(QPoint(1, 7) * bar.devicePixelRatio()),
             usedUp ? TamsoPalette::honeyInk() : TamsoPalette::forest());
    // The bar is 2 pixels wide, so mapping x = 2 gives its right edge, which may touch the start
    // of the text but not overlap it.
    QVERIFY(page.budgetBar()->mapTo(&page, QPoint(2, 0)).x() <= page.budgetLine()->mapTo(&page, QPoint(0, 0)).x());
}

void TestMeetingsPage::bookingsFromTheService()
{
    auto fixture = windowFor({});
    QVERIFY(fixture->voice.connect());
    // The booking is set from the fixture's clock and not the real one. It starts 3600 seconds
    // ahead, so the 10:00 AM expected at the end means that this clock reads 9:00.
    const QDateTime now = fixture->disk.clock.now();
    const QJsonObject booked {
        {u"id"_s, u"m1"_s},
        {u"title"_s, u"Intro"_s},
        {u"meeting_at"_s, now.addSecs(3600).toString(Qt::ISODate)},
        {u"person"_s, u"Ana Lee"_s},
        {u"company"_s, u"Acme"_s},
    };
    // Queued answers for the same path are used in order: the first refresh gets the failure and
    // the second gets the booking.
    fixture->voice.server.queue(u"upcoming"_s, {503, R"({"message":"Service unavailable"})"});
    fixture->voice.server.queue(u"upcoming"_s, {200, bookingsJson({booked})});
    fixture->voice.server.setAnswer({200, usageJson(120, 3600)});
    QVERIFY(showMeetings(*fixture));
    QVERIFY(eventually([&] { return fixture->account.isSignedIn(); }, serviceWait));
    SettingsFixture::settle();
    MeetingsPage& page = fixture->meetingsPage();
    const auto bookingColour = [&] {
        // The colour is read from the palette's Text role on each call, so one helper serves the
        // waiting, failed and successful states.
        return page.bookingLine()->palette().color(QPalette::Text);
    };
    // The sync's own timer is not running here: nothing fetched yet.
    QCOMPARE(page.bookingLine()->shownText(), u"Checking your booked meetings…"_s);
    QCOMPARE(bookingColour(), TamsoPalette::alpha56());

    press(page.refreshButton());
    // The wait is on the sync and not on the line, and settling afterwards lets the page take over
    // the message.
    QVERIFY(eventually([&] { return fixture->appointments->lastError().has_value(); }, serviceWait));
    SettingsFixture::settle();
    QCOMPARE(page.bookingLine()->shownText(), u"Service unavailable"_s);
    QCOMPARE(bookingColour(), TamsoPalette::crimson());

    // "Refresh" fetches again at once, whenever the last fetch was.
    press(page.refreshButton());
    // lastError() was already set by the first fetch, so the time of the last sync is what tells
    // that the second one has finished.
    QVERIFY(eventually([&] { return fixture->appointments->lastSyncAt().has_value(); }, serviceWait));
    SettingsFixture::settle();
    // Two presses and two requests: neither showing the page nor signing in has fetched bookings
    // on its own.
    QCOMPARE(fixture->voice.server.requestsFor(u"upcoming"_s).size(), 2);
    // The line names the person and the company; the booking's title, "Intro", is not part of it.
    QCOMPARE(page.bookingLine()->shownText(), u"Next: Ana Lee \u00B7 Acme at 10:00\u202FAM"_s);
    // The crimson of the failed fetch has to give way to the normal colour once a later fetch
    // succeeds.
    QCOMPARE(bookingColour(), TamsoPalette::alpha56());
    QVERIFY(page.refreshButton()->mapTo(&page, QPoint(0, 0)).x() > page.bookingLine()->mapTo(&page, QPoint(0, 0)).x());
}

TAMSO_TEST_MAIN(TestMeetingsPage)
#include "TestMeetingsPage.moc"
