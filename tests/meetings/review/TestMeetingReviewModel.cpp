/*
 * Checks the texts, colours and button states the review window shows for a meeting. Most of the
 * functions tested work from a record and a few flags, so a test takes the sample record, changes
 * some fields and compares what comes back. firstWordsFrom() differs: it moves an index along from
 * one speaker to the next. The pixel bar is the one widget here, and it is grabbed and read pixel
 * by pixel. Many rows hold edge cases such as NaN, infinity, an end before the start, or a value
 * that rounds into the next unit.
 */
#include "TestMain.h"
#include "design/TamsoPalette.h"
#include "meetings/MeetingTalkRatio.h"
#include "meetings/NotesDateFormatter.h"
#include "meetings/review/MeetingReviewModel.h"
#include "meetings/review/PixelBar.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
namespace Model = MeetingReviewModel;

namespace {

// The record lasts 42 minutes but its turns only 4 s. The subtitle goes by start and end, the talk
// ratio by the turns, so each test can tell which one was used.
MeetingRecord sampleMeeting()
{
    MeetingRecord record;
    record.id = QUuid::createUuid();
    record.startedAt = QDateTime(QDate(2026, 3, 5), QTime(15, 7), Qt::UTC);
    record.endedAt = record.startedAt.addSecs(42 * 60);
    record.title = u"Weekly sync"_s;
    record.source = u"manual"_s;
    // The labels here name speakers too, so clearing the segments alone still leaves speakers 1
    // and 2.
    record.transcript = u"Speaker 1: Hello there\nSpeaker 2: Hi"_s;
    // Speaker number, start and end in milliseconds, then the words.
    record.segments = {{u"1"_s, 0, 3000, u"Hello there"_s}, {u"2"_s, 3000, 4000, u"Hi"_s}};
    return record;
}

// Only a summary and a date: the lists stay empty until a test fills them.
MeetingAnalysis sampleNotes()
{
    MeetingAnalysis analysis;
    analysis.summary = u"Agreed on the plan."_s;
    analysis.generatedAt = QDateTime(QDate(2026, 3, 5), QTime(16, 0), Qt::UTC);
    return analysis;
}

} // namespace

// What the review window shows, as the record and the notes state say.
class TestMeetingReviewModel : public QObject
{
    Q_OBJECT

private slots:
    void states_data();
    void states();
    void notesLists();
    void minutesText_data();
    void minutesText();
    void header();
    void tags_data();
    void tags();
    void speakers();
    void talkRatio();
    void pixelBar_data();
    void pixelBar();
    void copyTitlesAndDeleteDetail();
};

// The rows fix which state wins in the pill: reading comes before sending, sending before notes,
// and the dashboard before notes.
void TestMeetingReviewModel::states_data()
{
    QTest::addColumn<bool>("withNotes");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<bool>("analysing");
    QTest::addColumn<bool>("uploading");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<Model::NotesCase>("notesCase");
    QTest::addColumn<Model::DashboardItem>("dashboard");
    QTest::addColumn<bool>("sendEnabled");

    const QColor honey = TamsoPalette::honeyInk();
    const QColor forest = TamsoPalette::forest();
    using N = Model::NotesCase;
    using D = Model::DashboardItem;
    // notes, uploaded, analysing, uploading, available, signed in
    QTest::newRow("saved, service there") << false << false << false << false << true << true << u"TRANSCRIPT SAVED"_s
                                          << TamsoPalette::alpha56() << N::Analyse << D::Send << true;
    // Without the service the notes part asks for an account, and without a sign-in there is no
    // dashboard item. The send button stays enabled, since sendButton() is told only about
    // uploading and analysing.
    QTest::newRow("saved, no account") << false << false << false << false << false << false << u"TRANSCRIPT SAVED"_s
                                       << TamsoPalette::alpha56() << N::LinkAccount << D::None << true;
    QTest::newRow("being read") << false << false << true << false << true << true << u"TAMSO IS READING…"_s << honey
                                << N::Reading << D::Send << false;
    // The pill says reading, but states() expects the send button to say "Sending…": pill and
    // button rank the two flags differently.
    QTest::newRow("read and sent at once") << false << false << true << true << true << true << u"TAMSO IS READING…"_s
                                           << honey << N::Reading << D::Send << false;
    QTest::newRow("being sent") << true << false << false << true << true << true << u"SENDING…"_s << honey << N::Notes
                                << D::Send << false;
    QTest::newRow("notes ready") << true << false << false << false << true << true << u"NOTES READY"_s << forest
                                 << N::Notes << D::Send << true;
    QTest::newRow("notes and in the dashboard") << true << true << false << false << true << true
                                                << u"IN YOUR DASHBOARD"_s << forest << N::Notes << D::Sent << true;
    // The pill goes by the record, which still says uploaded. The dashboard item goes by the
    // account, so it is gone.
    QTest::newRow("sent, since signed out") << false << true << false << false << false << false
                                            << u"IN YOUR DASHBOARD"_s << forest << N::LinkAccount << D::None << true;
    // Old notes stay in view while new ones are made. Without notes the same flags give Reading,
    // as in "being read".
    QTest::newRow("notes being read again") << true << false << true << false << true << true << u"TAMSO IS READING…"_s
                                            << honey << N::Notes << D::Send << false;
}

void TestMeetingReviewModel::states()
{
    QFETCH(bool, withNotes);
    QFETCH(bool, uploaded);
    QFETCH(bool, analysing);
    QFETCH(bool, uploading);
    QFETCH(bool, available);
    QFETCH(bool, signedIn);
    QFETCH(QString, pill);
    QFETCH(QColor, colour);
    QFETCH(Model::NotesCase, notesCase);
    QFETCH(Model::DashboardItem, dashboard);
    QFETCH(bool, sendEnabled);

    MeetingRecord record = sampleMeeting();
    if (withNotes)
        record.analysis = sampleNotes();
    if (uploaded)
        record.uploadedAt = record.endedAt;
    QCOMPARE(Model::pill(record, analysing, uploading), (Model::Pill {pill, colour}));
    QCOMPARE(Model::notesCase(record, analysing, available), notesCase);
    // The subtitle is there only as long as the record has no notes.
    QCOMPARE(Model::notesSubtitle(record).has_value(), !withNotes);
    QCOMPARE(Model::dashboardItem(record, signedIn), dashboard);
    const Model::ButtonState send = Model::sendButton(uploading, analysing);
    QCOMPARE(send.enabled, sendEnabled);
    QCOMPARE(send.title, uploading ? u"Sending…"_s : u"Send to Tamso dashboard"_s);
    // The second analysis button: "Reading…" while reading, disabled; else enabled only with the service.
    const Model::ButtonState again = Model::analyseAgain(analysing, available);
    // While reading, the button is disabled whether the service is there or not.
    const Model::ButtonState expected =
        analysing ? Model::ButtonState {u"Reading…"_s, false} : Model::ButtonState {u"Analyse again"_s, available};
    QCOMPARE(again, expected);
}

// Actions and objections are listed even when empty, each with a text for that case. Suggestions
// get a list only when there are some, so the count goes from 2 to 3.
void TestMeetingReviewModel::notesLists()
{
    MeetingAnalysis analysis = sampleNotes();
    analysis.objections = {u"Too early"_s};
    QList<Model::NotesList> lists = Model::notesLists(analysis);
    QCOMPARE(lists.size(), 2);
    QCOMPARE(lists[0].title, u"Actions"_s);
    QVERIFY(lists[0].items.isEmpty());
    QCOMPARE(lists[0].emptyText, u"Nothing was agreed to be done."_s);
    QCOMPARE(lists[1].items, QStringList {u"Too early"_s});
    // The text for an empty list is given even though this list has an item.
    QCOMPARE(lists[1].emptyText, u"No objections were raised."_s);

    analysis.suggestions = {u"Ship on Friday"_s};
    lists = Model::notesLists(analysis);
    QCOMPARE(lists.size(), 3);
    QCOMPARE(lists[2].title, u"Suggestions"_s);
    QCOMPARE(lists[2].items, QStringList {u"Ship on Friday"_s});
}

void TestMeetingReviewModel::minutesText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << 0.0 << u"0 s"_s;
    QTest::newRow("42 s") << 42.0 << u"42 s"_s;
    // Seconds or minutes is decided before rounding: 59.6 is below 60, so it stays in seconds and
    // then rounds to 60.
    QTest::newRow("59.6 s") << 59.6 << u"60 s"_s;
    QTest::newRow("a minute") << 60.0 << u"1 min"_s;
    // 89 / 60 is 1.48 and rounds down to 1; 90 / 60 is 1.5 and rounds up to 2 in the next row.
    QTest::newRow("89 s") << 89.0 << u"1 min"_s;
    QTest::newRow("90 s") << 90.0 << u"2 min"_s;
    // 3570 s are 59.5 minutes, which round to 60. The hour is split off after the rounding,
    // otherwise this would read "60 min".
    QTest::newRow("3570 s") << 3570.0 << u"1 h 00 min"_s;
    QTest::newRow("3599 s") << 3599.0 << u"1 h 00 min"_s;
    // 61 minutes: those left beside an hour are padded to two digits.
    QTest::newRow("3660 s") << 3660.0 << u"1 h 01 min"_s;
    // NaN counts as no time at all.
    QTest::newRow("no number") << std::numeric_limits<double>::quiet_NaN() << u"0 s"_s;
    // 365 * 24 = 8760: hours are not turned into days, however many there are.
    QTest::newRow("a year") << 365.0 * 86400 << u"8760 h 00 min"_s;
}

void TestMeetingReviewModel::minutesText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(Model::minutesText(seconds), text);
}

void TestMeetingReviewModel::header()
{
    // ICU puts a narrow no-break space before "PM".
    const NotesDateFormatter dates("en_US", u"UTC"_s);
    // Stored as 15:07 UTC and formatted for a fixed locale and zone, so the text does not depend
    // on the machine's settings.
    MeetingRecord record = sampleMeeting();
    QCOMPARE(Model::subtitle(record, dates), u"March 5, 2026 at 3:07\u202FPM · 42 min"_s);
    // An end before the start is no length at all.
    record.endedAt = record.startedAt.addSecs(-30);
    QCOMPARE(Model::subtitle(record, dates), u"March 5, 2026 at 3:07\u202FPM · 0 s"_s);
}

void TestMeetingReviewModel::tags_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("speakers");
    QTest::addColumn<bool>("movie");
    QTest::addColumn<bool>("booked");
    QTest::addColumn<QStringList>("tags");

    QTest::newRow("Danish, one speaker") << u"da"_s << 1 << false << false << QStringList {u"Danish"_s, u"1 speaker"_s};
    // A code without a known language name is shown as it is.
    QTest::newRow("unknown code, three") << u"xx"_s << 3 << false << false << QStringList {u"xx"_s, u"3 speakers"_s};
    QTest::newRow("movie and appointment")
        << QString() << 0 << true << true << QStringList {u"Screen recording"_s, u"Tamso Appointments"_s};
    // tags() sets a recording path in all rows, so this one shows that the path alone earns no
    // tag.
    QTest::newRow("movie gone") << QString() << 0 << false << false << QStringList();
}

void TestMeetingReviewModel::tags()
{
    QFETCH(QString, language);
    QFETCH(int, speakers);
    QFETCH(bool, movie);
    QFETCH(bool, booked);
    QFETCH(QStringList, tags);

    MeetingRecord record = sampleMeeting();
    // Both must go for a row with no speakers, since the transcript's labels would count as well.
    record.segments.clear();
    record.transcript.clear();
    // Gives each speaker one turn of half a second; with 0 speakers nothing is added.
    for (int speaker = 1; speaker <= speakers; ++speaker)
        record.segments.append({QString::number(speaker), speaker * 1000, speaker * 1000 + 500, u"hi"_s});
    if (!language.isEmpty())
        record.languageCode = language;
    record.recordingPath = u"/tmp/Meeting.mp4"_s;
    if (booked)
        record.calendarMeetingID = u"apt-1"_s;
    // The flag, not the path in the record, says whether there is a movie.
    QCOMPARE(Model::tags(record, movie), tags);
}

void TestMeetingReviewModel::speakers()
{
    MeetingRecord record = sampleMeeting();
    // 40 times 5 characters is 200, well over the cut at 90.
    record.segments.append({u"3"_s, 5000, 6000, QString(u"word "_s).repeated(40)});
    record.speakerSources =
        QMap<QString, SpeakerSource> {{u"1"_s, SpeakerSource::Microphone}, {u"2"_s, SpeakerSource::Call}};
    QCOMPARE(Model::firstWords(record, u"1"_s), u"“Hello there”"_s);
    // Cut to 90 characters, then the ellipsis, inside the quotes.
    const QString long3 = Model::firstWords(record, u"3"_s);
    QVERIFY(long3.startsWith(u"“word"_s) && long3.endsWith(u"…”"_s));
    // The 3 are the two quotation marks and the ellipsis.
    QVERIFY(long3.size() <= 90 + 3);
    // A speaker without a turn gives empty quotes, not an empty string.
    QCOMPARE(Model::firstWords(record, u"9"_s), u"“”"_s);
    // Asked in the speakers' order, as rows are made, the one pass says the same
    // for every speaker, past later turns of the ones before; one without a turn gets none.
    record.segments.append({u"1"_s, 6000, 7000, u"Once more"_s});
    record.segments.append({u"4"_s, 7000, 8000, u"Late"_s});
    // Carried from call to call, so each search goes on from where the last one ended. That works
    // only if speakers are asked for in the order of their first turns.
    qsizetype from = 0;
    for (const QString& speaker : record.speakerNumbers() + QStringList {u"9"_s})
        QCOMPARE(Model::firstWordsFrom(record, speaker, from), Model::firstWords(record, speaker));
    // The turns now belong to 1, 2, 3, 1 and 4, so index 4 is the first turn of speaker 4. Speaker
    // 9 has none and must leave the index there.
    QCOMPARE(from, 4);
    QCOMPARE(Model::sideTag(record, u"1"_s)->text, u"Your microphone"_s);
    QCOMPARE(Model::sideTag(record, u"1"_s)->tint, TamsoPalette::forest());
    QCOMPARE(Model::sideTag(record, u"2"_s)->text, u"Call audio"_s);
    QCOMPARE(Model::sideTag(record, u"2"_s)->tint, TamsoPalette::alpha56());
    // The sources are known but do not list speaker 3, so there is no tag.
    QVERIFY(!Model::sideTag(record, u"3"_s));
    // With no sources at all, even speaker 1 loses the tag.
    record.speakerSources.reset();
    QVERIFY(!Model::sideTag(record, u"1"_s));

    // Speakers 1 to 4 have turns at this point. Below only 1 and 3 are left, and having two
    // speakers is not enough to swap.
    QVERIFY(Model::canSwap(record));
    record.segments = {{u"1"_s, 0, 1000, u"a"_s}, {u"3"_s, 1000, 2000, u"b"_s}};
    QVERIFY(!Model::canSwap(record));
}

void TestMeetingReviewModel::talkRatio()
{
    MeetingRecord record = sampleMeeting();
    // One eighth against seven eighths of the time.
    record.segments = {{u"1"_s, 0, 5000, u"a"_s}, {u"2"_s, 5000, 40000, u"b c"_s}};
    // Names are looked up by speaker number; speaker 1 has none and falls back to "Speaker 1".
    record.speakerNames = {{u"2"_s, u"Ana"_s}};
    QList<Model::ShareRow> rows = Model::talkRatio(record);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].name, u"Speaker 1"_s);
    // 5000 of 40000 ms is 12.5 %, rounded up to 13. The other share, 87.5 %, becomes 88, so the
    // two add up to 101: each is rounded by itself.
    QCOMPARE(rows[0].percent, u"13%"_s);
    QCOMPARE(rows[0].time, u"5 s"_s);
    // 0.125 * 36 = 4.5 cells, and a cell that is begun counts as filled.
    QCOMPARE(PixelBar::filledCells(rows[0].share, 36), 5);
    QCOMPARE(rows[1].name, u"Ana"_s);
    QCOMPARE(rows[1].percent, u"88%"_s);
    // The shares hold every speaker with a turn, in the record's order.
    record.segments.append({u"3"_s, 40000, 40000, u""_s});
    record.segments.append({u"1"_s, 40000, 41000, u"d"_s});
    // Must hold even with speaker 3's turn, which has no length and no words, and with speaker 1
    // coming back after it.
    QCOMPARE(Model::speakersOf(MeetingTalkRatio::shares(record.segments)), record.speakerNumbers());

    // Turns without timing fall back to words: the time column still shows the seconds.
    record.segments = {{u"1"_s, 0, 0, u"one two three"_s}, {u"2"_s, 0, 0, u"four"_s}};
    rows = Model::talkRatio(record);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].time, u"0 s"_s);
    // Three of the four words. The time above stays at 0 s because it is not worked out from the
    // words.
    QCOMPARE(rows[0].percent, u"75%"_s);

    // Labels without turns: speakers, no shares.
    record.segments.clear();
    // With the segments gone, these two come from the labels in the transcript.
    QCOMPARE(record.speakerNumbers(), (QStringList {u"1"_s, u"2"_s}));
    QVERIFY(Model::talkRatio(record).isEmpty());
    QCOMPARE(Model::percentText(0.004), u"0%"_s);
    // 0.004 * 36 is 0.144 of a cell, yet one is filled: the bar shows a trace where the text
    // rounds to 0%.
    QCOMPARE(PixelBar::filledCells(0.004, 36), 1);
}

void TestMeetingReviewModel::pixelBar_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<double>("share");
    QTest::addColumn<int>("filled");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("a quarter of 20") << 20 << 0.25 << 5 << u"25 percent"_s;
    // 0.26 * 20 = 5.2 goes up to 6 cells, while the spoken percentage rounds to the nearest whole
    // number.
    QTest::newRow("0.26 of 20") << 20 << 0.26 << 6 << u"26 percent"_s;
    QTest::newRow("nothing") << 20 << 0.0 << 0 << u"0 percent"_s;
    QTest::newRow("all") << 20 << 1.0 << 20 << u"100 percent"_s;
    // The cells stop at the bar's 20; the spoken share is not capped.
    QTest::newRow("more than all") << 20 << 1.5 << 20 << u"150 percent"_s;
    QTest::newRow("a sliver") << 10 << 0.001 << 1 << u"0 percent"_s;
    QTest::newRow("half up") << 36 << 0.125 << 5 << u"13 percent"_s;
    // The spoken share does not depend on the cells, so it stays at 50 percent here and in the row
    // below.
    QTest::newRow("no cells") << 0 << 0.5 << 0 << u"50 percent"_s;
    QTest::newRow("fewer than none") << -3 << 0.5 << 0 << u"50 percent"_s;
    QTest::newRow("no number") << 36 << std::numeric_limits<double>::quiet_NaN() << 0 << u"0 percent"_s;
    // Infinity counts as nothing, like NaN, and does not fill the bar as 1.5 does.
    QTest::newRow("infinite") << 36 << std::numeric_limits<double>::infinity() << 0 << u"0 percent"_s;
}

void TestMeetingReviewModel::pixelBar()
{
    QFETCH(int, cells);
    QFETCH(double, share);
    QFETCH(int, filled);
    QFETCH(QString, spoken);

    QCOMPARE(PixelBar::filledCells(share, cells), filled);
    QCOMPARE(PixelBar::spokenShare(share), spoken);
    // Drawn: the filled cells in the forest colour, the rest faint.
    PixelBar bar(share, cells);
    // Wide enough for the longest row: 36 cells at 7 pixels each take 252.
    bar.resize(300, 9);
    const QImage image = bar.grab().toImage();
    int forest = 0;
    for (int cell = 0; cell < std::max(0, cells); ++cell) {
        // Cells start 7 pixels apart. Two pixels in and 4 down lands inside the cell on a bar 9
        // pixels high; cell 35 is read at x = 247.
        const QColor pixel = image.pixelColor(int(cell * 7 + 2), 4);
        // The comparison adds 1 for a match and 0 otherwise.
        forest += pixel.rgb() == TamsoPalette::forest().rgb();
    }
    // Ties the drawing to filledCells(): what is painted must match what was worked out.
    QCOMPARE(forest, filled);
}

void TestMeetingReviewModel::copyTitlesAndDeleteDetail()
{
    // Holds the tag of what was copied last. Only the button with that tag says "Copied"; with no
    // tag, none does.
    const std::optional<QString> notesCopied = Model::notesTag.toString();
    QCOMPARE(Model::copyTitle(Model::notesTag, notesCopied), u"Copied"_s);
    QCOMPARE(Model::copyTitle(Model::transcriptTag, notesCopied), u"Copy transcript"_s);
    QCOMPARE(Model::copyTitle(Model::notesTag, std::nullopt), u"Copy notes"_s);
    // The flag says whether there is a screen recording, so the text names one only when it will
    // be removed too.
    QCOMPARE(Model::deleteDetail(true),
             u"The transcript, notes and the screen recording are removed from this computer."_s);
    QCOMPARE(Model::deleteDetail(false), u"The transcript and notes are removed from this computer."_s);
}

TAMSO_TEST_MAIN(TestMeetingReviewModel)
#include "TestMeetingReviewModel.moc"
