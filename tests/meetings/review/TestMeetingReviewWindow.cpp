/*
 * Drives the meeting review view and its window with simulated keys and clicks, then checks the
 * widgets, the store, the clipboard and the callbacks the tests record. Before each test or data
 * row, init() builds a new fixture whose store holds one meeting. A test then changes records as
 * it needs and creates a view through makeView() or a controller from dependencies(). These are
 * locals of the test, so they are gone before cleanup() drops the fixture they work on. Timed
 * behaviour is stepped through by advancing the fixture's clock instead of waiting.
 */
#include "CoroutineTesting.h"
#include "TestMain.h"
#include "VoiceMeetingsFixture.h"
#include "design/ClampedPlainText.h"
#include "design/ElidedLabel.h"
#include "design/TamsoButton.h"
#include "design/TamsoHeadline.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoScrollView.h"
#include "meetings/review/MeetingReviewView.h"
#include "meetings/review/MeetingReviewWindow.h"
#include "meetings/review/MeetingReviewWindowController.h"
#include "meetings/review/PixelBar.h"
#include "meetings/review/RowPages.h"
#include "platform/fake/FakeClipboard.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Two fixed ids let a test keep a second meeting in the store beside the one init() adds, and tell
// from an id which of them a view is showing.
const QUuid meetingId(u"{6d7b5a8e-1c2f-4f61-9d7e-2f4f1c0a9b31}"_s);
const QUuid otherId(u"{0c8f5a1e-4d2b-4b6a-8e3c-7a9d2e1f6b40}"_s);
// The body of the loopback service's reply to an analyze request. Its summary is the exact text
// the notes section is searched for later, so the two must change together.
const QByteArray notes = R"({"summary":"Agreed on the plan.","actions":["Send the deck"],"language":"en"})";

MeetingRecord meeting(const QUuid& id = meetingId)
{
    MeetingRecord record;
    record.id = id;
    // A fixed start in UTC, matched by the UTC date formatter below, keeps dates in the view
    // independent of the machine's clock and time zone.
    record.startedAt = QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC);
    record.endedAt = record.startedAt.addSecs(600);
    record.title = u"Kick-off"_s;
    record.source = u"manual"_s;
    QStringList lines;
    for (int turn = 0; turn < 40; ++turn)
        lines << u"Speaker %1: line %2 of the meeting"_s.arg(turn % 2 + 1).arg(turn);
    record.transcript = lines.join(u'\n');
    // Speaker keys are bare numbers here, while the transcript says "Speaker 1". The view has to
    // join the two when it shows a stored name in place of a label.
    record.segments = {{u"1"_s, 0, 5000, u"Hello there"_s}, {u"2"_s, 5000, 40000, u"Hi, all good"_s}};
    record.speakerSources =
        QMap<QString, SpeakerSource> {{u"1"_s, SpeakerSource::Microphone}, {u"2"_s, SpeakerSource::Call}};
    return record;
}

// A meeting whose every turn has a speaker of its own, "1" to `count`, as a
// stored file or the service may bring.
MeetingRecord manySpeakers(int count, const QUuid& id = otherId)
{
    // The transcript stays the one of the base meeting, with lines of two speakers only, however
    // many segments follow. "Speaker 1:" can therefore still be looked for in it.
    MeetingRecord record = meeting(id);
    record.segments.clear();
    // Sources are left unset, which differs from an empty map: the record says nothing about where
    // the speakers were heard.
    record.speakerSources.reset();
    // Turns are equally long and do not overlap: speaker "1" spans 0 to 800, speaker "2" 1000 to
    // 1800. No speaker has a larger share than another, and the words "words of 2" tie a row to
    // its speaker.
    for (int index = 0; index < count; ++index)
        record.segments.append(
            {QString::number(index + 1), index * 1000, index * 1000 + 800, u"words of %1"_s.arg(index + 1)});
    return record;
}

// The rows made match the speakers "1", "2", … in order: label, first words,
// name field; the talk ratio's rows name them in the same order.
void verifyRowsInOrder(const MeetingReviewView& view)
{
    // Checks just the rows made so far, so it holds for a first page as well as for a full list;
    // callers check the number of rows themselves. A failed comparison returns from this helper
    // alone: the test is marked as failed, but its caller runs on.
    const QList<QWidget*>& rows = view.speakerRows()->rows();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const QString speaker = QString::number(index + 1);
        // Comparing pointers shows that the field found by speaker is the very one sitting in that
        // row, which equal texts could not prove as the fields are all blank.
        QCOMPARE(rows[index]->findChild<QLineEdit*>(), view.nameField(speaker));
        const auto words = rows[index]->findChildren<ClampedPlainText*>();
        QCOMPARE(words.size(), 1);
        QCOMPARE(words.first()->text(), u"“words of %1”"_s.arg(speaker));
    }
    const QList<QWidget*>& shares = view.talkRatioRows()->rows();
    for (qsizetype index = 0; index < shares.size(); ++index) {
        const auto name = shares[index]->findChild<ElidedLabel*>();
        QVERIFY(name);
        QCOMPARE(name->fullText(), u"Speaker %1"_s.arg(index + 1));
        // The bar starts after the name's column, not over it.
        QCOMPARE(name->width(), 150);
        QVERIFY(name->geometry().right() < shares[index]->findChild<PixelBar*>()->geometry().left());
    }
}

} // namespace

// The review window over the real meeting store (on a temporary disk) and the
// real meeting-notes state, talking to the loopback service.
class TestMeetingReviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void names_data();
    void names();
    void noSwapWithoutBothFirstSpeakers();
    void notesArrivingLeaveATypedNameAlone();
    void aMeetingDeletedElsewhere();
    void showingAnotherMeeting();
    void copiesClearTheirOwnMark();
    void theRecordingOpensWhileItIsThere();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deleteThroughTheRealQuestion();
    void saveFailuresAreShown();
    void outsideTextIsPlain();
    void openSettingsShowsTheAccountPage();
    void aPageOfSpeakersShowsWhole();
    void scrollingOnReachesTheLastSpeaker();
    void tabReachesEverySpeakerInOrder();

private:
    MeetingReviewView::Dependencies dependencies();
    std::unique_ptr<MeetingReviewView> makeView(const QUuid& id = meetingId);

    // Owned anew for each test. The references handed out by dependencies() point into it, so
    // nothing built from them may outlive cleanup().
    std::unique_ptr<VoiceMeetingsFixture> m_fixture;
    // Not cleared between tests: text copied in one test is still here in the next, so a test
    // should check the clipboard only after a copy of its own.
    FakeClipboard m_clipboard;
    QRandomGenerator m_random {5};
    NotesDateFormatter m_dates {"en_US", u"UTC"_s};
    QStringList m_opened;
    QStringList m_asked;
    // The answer given to the delete question, read when the question is asked and not when the
    // view is built. A test may therefore set it after creating its controller; false keeps the
    // meeting.
    bool m_answer = false;
    int m_settingsShown = 0;
    // A plain member, handed out by pointer to whoever asks for the account settings. It belongs
    // to the test object, so the receiver may show it but must not delete it.
    QWidget m_settingsWindow;
};

void TestMeetingReviewWindow::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions, so a missing TLS set-up is
    // reported once, with its reason, instead of as a failure in each test.
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
}

void TestMeetingReviewWindow::init()
{
    // Runs before each data row too, so a row that renames or deletes the meeting cannot affect
    // the next one.
    m_fixture = std::make_unique<VoiceMeetingsFixture>();
    QVERIFY(m_fixture->start());
    // The meeting starts without stored speaker names. Tests that need names, a recording or
    // another title replace it with store->update() under the same id, mostly before the view is
    // made.
    m_fixture->store->add(meeting());
    m_opened.clear();
    m_asked.clear();
    m_answer = false;
    m_settingsShown = 0;
}

void TestMeetingReviewWindow::cleanup()
{
    m_fixture.reset();
}

MeetingReviewView::Dependencies TestMeetingReviewWindow::dependencies()
{
    // Designated initializers must follow the order in which the struct declares its fields, so a
    // new dependency goes in at its declared place.
    return {
        .store = *m_fixture->store,
        .intelligence = *m_fixture->intelligence,
        .account = *m_fixture->account,
        .clipboard = m_clipboard,
        .clock = m_fixture->clock,
        .scheduler = m_fixture->clock,
        .random = m_random,
        .dates = m_dates,
        .accountSettings =
            [this] {
                ++m_settingsShown;
                return &m_settingsWindow;
            },
        .openFile = [this](const QString& path) { m_opened << path; },
        .confirmDelete =
            [this](QWidget*, const QString& detail) {
                m_asked << detail;
                return m_answer;
            },
    };
}

std::unique_ptr<MeetingReviewView> TestMeetingReviewWindow::makeView(const QUuid& id)
{
    auto view = std::make_unique<MeetingReviewView>(dependencies(), id);
    // The size is fixed so that the scroll range does not depend on the platform's default size.
    // show() is needed as well, since isVisible() is false for every child of a window that was
    // never shown.
    view->resize(720, 780);
    view->show();
    return view;
}

void TestMeetingReviewWindow::names_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVariantMap>("stored");

    // A blank field swaps as its default label: with "Ana" in the first field and nothing in the
    // second, speaker 2 gets "Ana" and speaker 1 gets "Speaker 2".
    QTest::newRow("swap, a name and a blank")
        << u"Ana"_s << QString() << u"swap"_s << QVariantMap {{u"1"_s, u"Speaker 2"_s}, {u"2"_s, u"Ana"_s}};
    QTest::newRow("swap, nothing typed") << QString() << QString() << u"swap"_s
                                         << QVariantMap {{u"1"_s, u"Speaker 2"_s}, {u"2"_s, u"Speaker 1"_s}};
    QTest::newRow("Return in the second field stores both")
        << u"Ann"_s << u"Bo"_s << u"return 2"_s << QVariantMap {{u"1"_s, u"Ann"_s}, {u"2"_s, u"Bo"_s}};
    // Dropped means that no entry is stored for speaker 1 at all, not an entry with an empty or
    // blank name.
    QTest::newRow("a blank name is dropped") << u"   "_s << u"Bo"_s << u"apply"_s << QVariantMap {{u"2"_s, u"Bo"_s}};
    QTest::newRow("45 characters keep 40")
        << QString(45, u'a') << QString() << u"apply"_s << QVariantMap {{u"1"_s, QString(40, u'a')}};
    // Nothing can be stored here; the row checks that applying names does not bring the deleted
    // meeting back. The test returns before it compares the map.
    QTest::newRow("after the meeting was deleted") << u"Ann"_s << QString() << u"delete, apply"_s << QVariantMap();
}

// Names typed, swapped and applied are stored cleaned, at once; the
// transcript keeps its labels and shows the names.
void TestMeetingReviewWindow::names()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, action);
    QFETCH(QVariantMap, stored);

    const auto view = makeView();
    // An empty string types nothing, so the field stays as the view filled it.
    QTest::keyClicks(view->nameField(u"1"_s), first);
    QTest::keyClicks(view->nameField(u"2"_s), second);
    if (action == u"swap"_s) {
        QTest::mouseClick(view->swapButton(), Qt::LeftButton);
    } else if (action == u"return 2"_s) {
        QTest::keyClick(view->nameField(u"2"_s), Qt::Key_Return);
    } else if (action.startsWith(u"delete"_s)) {
        // The view is still open on the meeting when it goes. applyNames() is called directly, so
        // the case does not depend on whether the button can still be clicked.
        m_fixture->store->deleteMeeting(meeting(), false);
        view->applyNames();
    } else {
        QTest::mouseClick(view->applyButton(), Qt::LeftButton);
    }

    const std::optional<MeetingRecord> record = m_fixture->store->meeting(meetingId);
    QCOMPARE(record.has_value(), !action.startsWith(u"delete"_s));
    if (!record)
        return;
    // The data table holds a QVariantMap, so the stored names are copied into one to compare the
    // whole map. An extra entry fails as surely as a missing one.
    QVariantMap names;
    for (auto name = record->speakerNames.cbegin(); name != record->speakerNames.cend(); ++name)
        names.insert(name.key(), name.value());
    QCOMPARE(names, stored);
    // Names are applied when the text is shown and not written into it. After the first swap row
    // the stored text still begins with "Speaker 1:", while the view begins with "Speaker 2:".
    QCOMPARE(record->transcript, meeting().transcript);
    if (stored.contains(u"1"_s))
        QVERIFY(view->transcriptText()->text().startsWith(stored.value(u"1"_s).toString() + u":"_s));
    if (action == u"swap"_s)
        QCOMPARE(view->nameField(u"1"_s)->text(), u"Speaker 2"_s);
}

void TestMeetingReviewWindow::noSwapWithoutBothFirstSpeakers()
{
    MeetingRecord record = meeting(otherId);
    // Speakers "1" and "3" without a "2". The record's speaker sources and transcript still
    // mention the second speaker, so this also shows that those alone do not bring the swap
    // button.
    record.segments = {{u"1"_s, 0, 1000, u"a"_s}, {u"3"_s, 1000, 2000, u"b"_s}};
    m_fixture->store->add(record);
    const auto view = makeView(otherId);
    QVERIFY(!view->swapButton());
    QVERIFY(view->applyButton());
    QVERIFY(view->nameField(u"3"_s));
}

// Notes arrive while a name is half typed: the field keeps its text, its
// cursor and the focus, and the scroll stays where it was.
void TestMeetingReviewWindow::notesArrivingLeaveATypedNameAlone()
{
    const auto view = makeView();
    // A widget has keyboard focus only while its window is the active one, and activation may take
    // effect later. That is why the focus is awaited below instead of checked at once.
    QApplication::setActiveWindow(view.get());
    QLineEdit* field = view->nameField(u"2"_s);
    field->setFocus();
    QTest::keyClicks(field, u"An"_s);
    QTRY_VERIFY(field->hasFocus());
    QScrollBar* scroll = view->scrollView()->verticalScrollBar();
    // The scroll range is known only after layout. Setting 200 before the maximum is larger would
    // be clamped, and the comparison at the end would test another position.
    QTRY_VERIFY(scroll->maximum() > 200);
    scroll->setValue(200);
    QCOMPARE(view->pillText(), u"TRANSCRIPT SAVED"_s);

    // The reply must be queued before the request is made. The checks that follow do not wait, so
    // the view has to be up to date by the time the outcome is returned.
    m_fixture->server.queue(u"analyze"_s, {200, notes});
    CoroutineTesting::outcomeOf(m_fixture->intelligence->analyze(meetingId));

    QCOMPARE(view->pillText(), u"NOTES READY"_s);
    // The same pointer as before: the field was kept, not rebuilt with its text copied over, which
    // would lose focus and cursor.
    QCOMPARE(view->nameField(u"2"_s), field);
    QCOMPARE(field->text(), u"An"_s);
    QCOMPARE(field->cursorPosition(), 2);
    QVERIFY(field->hasFocus());
    QCOMPARE(scroll->value(), 200);
    const auto texts = view->notesSection()->findChildren<ClampedPlainText*>();
    QVERIFY(std::any_of(texts.cbegin(), texts.cend(),
                        [](const ClampedPlainText* text) { return text->text() == u"Agreed on the plan."_s; }));
}

void TestMeetingReviewWindow::aMeetingDeletedElsewhere()
{
    const auto view = makeView();
    // isHidden() asks whether the line itself was hidden, whereas isVisible() would also be false
    // if merely a parent were not shown. After the deletion the stronger isVisible() is used. No
    // refresh() is called, so the view must follow the store by itself.
    QVERIFY(view->deletedLine()->isHidden());
    m_fixture->store->deleteMeeting(meeting(), true);
    QVERIFY(view->deletedLine()->isVisible());
    QCOMPARE(view->deletedLine()->text(), u"This meeting was deleted."_s);
    QVERIFY(!view->header()->isVisible());
    QVERIFY(!view->copyNotesButton()->isVisible());
}

// One window: another meeting replaces the first where the window stands,
// with fresh drafts and at the top; a closed window comes back centred.
void TestMeetingReviewWindow::showingAnotherMeeting()
{
    MeetingRecord other = meeting(otherId);
    other.title = u"Retro"_s;
    other.speakerNames = {{u"1"_s, u"Cy"_s}};
    m_fixture->store->add(other);
    MeetingReviewWindowController controller(dependencies());
    controller.show(meetingId);
    MeetingReviewWindow* window = controller.window();
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), MeetingReviewWindow::defaultSize);
    QCOMPARE(window->minimumSize(), MeetingReviewWindow::smallestSize);
    QCOMPARE(window->windowTitle(), u"Meeting"_s);
    // A position and size away from the defaults, so that a window which was centred or resized
    // again on the second show would be noticed.
    window->setGeometry(QRect(QPoint(30, 40), QSize(700, 700)));
    QTest::keyClicks(window->view()->nameField(u"1"_s), u"Draft"_s);
    window->view()->scrollView()->verticalScrollBar()->setValue(150);

    controller.show(otherId);
    QCOMPARE(window->geometry(), QRect(QPoint(30, 40), QSize(700, 700)));
    // The view is fetched from the window again after each show() and not kept in a variable, as
    // it may be another object for another meeting.
    QCOMPARE(window->view()->meetingId(), otherId);
    QCOMPARE(window->view()->nameField(u"1"_s)->text(), u"Cy"_s);
    QCOMPARE(window->view()->scrollView()->verticalScrollBar()->value(), 0);

    window->close();
    QVERIFY(!window->isVisible());
    controller.show(meetingId);
    const QRect available = window->screen()->availableGeometry();
    // Halving widths in whole pixels can move a centre by one, hence the tolerance.
    QVERIFY(qAbs(window->frameGeometry().center().x() - available.center().x()) <= 1);
    // Empty because "Draft" was typed but never applied: a draft ends when another meeting is
    // shown, and is not stored on the way.
    QCOMPARE(window->view()->nameField(u"1"_s)->text(), QString());
}

void TestMeetingReviewWindow::copiesClearTheirOwnMark()
{
    MeetingRecord named = meeting();
    named.speakerNames = {{u"1"_s, u"Ana"_s}};
    m_fixture->store->update(named);
    const auto view = makeView();
    // A draft that was never applied is not what gets copied.
    QTest::keyClicks(view->nameField(u"2"_s), u"Draft"_s);

    QTest::mouseClick(view->copyNotesButton(), Qt::LeftButton);
    QCOMPARE(view->copyNotesButton()->title(), u"Copied"_s);
    QVERIFY(m_clipboard.text().startsWith(u"Kick-off"_s));
    // The second copy comes 500 ms after the first. It takes the mark over at once, so the first
    // button is back to its own title long before its reset is due.
    m_fixture->clock.advance(500ms);
    QTest::mouseClick(view->copyTranscriptButton(), Qt::LeftButton);
    QCOMPARE(view->copyNotesButton()->title(), u"Copy notes"_s);
    QCOMPARE(view->copyTranscriptButton()->title(), u"Copied"_s);
    QVERIFY(m_clipboard.text().startsWith(u"Ana: line 0"_s));
    QVERIFY(!m_clipboard.text().contains(u"Draft"_s));

    // The first copy's reset at 1.4 s leaves the second's mark.
    m_fixture->clock.advance(900ms);
    QCOMPARE(view->copyTranscriptButton()->title(), u"Copied"_s);
    m_fixture->clock.advance(499ms);
    QCOMPARE(view->copyTranscriptButton()->title(), u"Copied"_s);
    m_fixture->clock.advance(1ms);
    QCOMPARE(view->copyTranscriptButton()->title(), u"Copy transcript"_s);
}

void TestMeetingReviewWindow::theRecordingOpensWhileItIsThere()
{
    const QString movie = QDir(m_fixture->root.path()).filePath(u"Meeting 2024-03-05 08.00.mp4"_s);
    QFile file(movie);
    // An empty file is enough, as the view goes by whether the path exists and the opening itself
    // is faked.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    MeetingRecord record = meeting();
    record.recordingPath = movie;
    m_fixture->store->update(record);
    const auto view = makeView();
    QVERIFY(view->openRecordingButton()->isVisible());
    QVERIFY(view->tagTexts().contains(u"Screen recording"_s));
    QTest::mouseClick(view->openRecordingButton(), Qt::LeftButton);
    QCOMPARE(m_opened, QStringList {movie});

    // Gone from disk: no tag, no button, once the window looks again.
    QVERIFY(QFile::remove(movie));
    view->refresh();
    QVERIFY(!view->openRecordingButton()->isVisible());
    QVERIFY(!view->tagTexts().contains(u"Screen recording"_s));
    // Called directly because the hidden button cannot stand for every way in: the method has to
    // check the file again itself, and the count stays at one.
    view->openRecording();
    QCOMPARE(m_opened.size(), 1);
}

void TestMeetingReviewWindow::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("withMovie");
    QTest::addColumn<bool>("answer");

    QTest::newRow("keep") << false << false;
    QTest::newRow("delete") << false << true;
    QTest::newRow("delete, with the movie") << true << true;
}

void TestMeetingReviewWindow::deleteAsksFirst()
{
    QFETCH(bool, withMovie);
    QFETCH(bool, answer);

    const QString movie = QDir(m_fixture->root.path()).filePath(u"Meeting.mp4"_s);
    if (withMovie) {
        QFile file(movie);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        MeetingRecord record = meeting();
        record.recordingPath = movie;
        m_fixture->store->update(record);
    }
    MeetingReviewWindowController controller(dependencies());
    controller.show(meetingId);
    // Set after the controller was built, which works because the callback reads the member when
    // the button is clicked.
    m_answer = answer;
    QTest::mouseClick(controller.window()->view()->deleteButton(), Qt::LeftButton);

    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first(), withMovie
                                  ? u"The transcript, notes and the screen recording are removed from this computer."_s
                                  : u"The transcript and notes are removed from this computer."_s);
    // The stored meeting and the window share one fate: both stay when the answer is no, both go
    // when it is yes.
    QCOMPARE(m_fixture->store->meeting(meetingId).has_value(), !answer);
    QCOMPARE(controller.window()->isVisible(), !answer);
    if (withMovie)
        QCOMPARE(QFileInfo::exists(movie), !answer);
    if (answer) {
        // Showing a deleted meeting's id again opens the window with the deleted line, not with an
        // empty or broken view.
        controller.show(meetingId);
        QVERIFY(controller.window()->view()->deletedLine()->isVisible());
    }
}

void TestMeetingReviewWindow::deleteThroughTheRealQuestion()
{
    MeetingReviewView::Dependencies real = dependencies();
    real.confirmDelete = MeetingReviewView::askBeforeDeleting;
    MeetingReviewView view(real, meetingId);
    view.show();
    QString question;
    QString detail;
    // The question is modal and confirmDelete() does not return until it is answered. The click is
    // therefore scheduled first, and runs inside the question's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The texts are copied out now, since the box may no longer exist once its button was
        // clicked.
        question = box->text();
        detail = box->informativeText();
        const auto buttons = box->findChildren<QPushButton*>();
        const auto remove = std::find_if(buttons.cbegin(), buttons.cend(),
                                         [](const QPushButton* button) { return button->text() == u"Delete"_s; });
        QVERIFY(remove != buttons.cend());
        (*remove)->click();
    });
    view.confirmDelete();
    QCOMPARE(question, u"Delete this meeting?"_s);
    QCOMPARE(detail, u"The transcript and notes are removed from this computer."_s);
    QVERIFY(!m_fixture->store->meeting(meetingId));
}

// A store that cannot write says so under the header, and stops once a save succeeds.
void TestMeetingReviewWindow::saveFailuresAreShown()
{
    // A plain file where the data folder belongs: nothing can be written there.
    const QString folder = QFileInfo(m_fixture->store->filePath()).absolutePath();
    const auto view = makeView();
    // The view is made while the store still works, so the failure line has to appear through a
    // change and not at creation.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!view->saveFailedLine()->isVisible());
    QTest::keyClicks(view->nameField(u"1"_s), u"Ann"_s);
    view->applyNames();
    QVERIFY(m_fixture->store->lastSaveFailed());
    QVERIFY(view->saveFailedLine()->isVisible());
    QCOMPARE(view->saveFailedLine()->text(),
             u"Meetings could not be saved. Tamso Rorev keeps trying; quitting now loses the latest changes."_s);
    // The pill keeps telling where the meeting stands: the failure has a line of its own.
    QCOMPARE(view->pillText(), u"TRANSCRIPT SAVED"_s);

    QVERIFY(QFile::remove(folder));
    // Only the blocking file was removed, the folder is still missing. The retry has to create it
    // again before it can write, and the view clears its line without being refreshed.
    m_fixture->clock.advance(MeetingStore::retryInterval);
    QVERIFY(!m_fixture->store->lastSaveFailed());
    QVERIFY(!view->saveFailedLine()->isVisible());
}

void TestMeetingReviewWindow::outsideTextIsPlain()
{
    MeetingRecord record = meeting();
    record.title = u"<b>x</b>"_s;
    // "%1" would be replaced if the text passed through arg() as a pattern, and the image tag
    // would vanish from toPlainText() if it were read as HTML. Both must come through unchanged.
    record.transcript = u"Speaker 1: <img src=p.png> %1"_s;
    record.speakerNames = {{u"1"_s, u"<i>Ann</i>"_s}};
    m_fixture->store->update(record);
    const auto view = makeView();
    const auto headlines = view->header()->findChildren<TamsoHeadline*>();
    QCOMPARE(headlines.size(), 1);
    QCOMPARE(headlines.first()->text(), u"<b>x</b>"_s);
    QCOMPARE(view->transcriptText()->toPlainText(), u"<i>Ann</i>: <img src=p.png> %1"_s);
    const auto labels = view->talkRatioSection()->findChildren<QLabel*>();
    const auto name = std::find_if(labels.cbegin(), labels.cend(),
                                   [](const QLabel* label) { return label->text() == u"<i>Ann</i>"_s; });
    QVERIFY(name != labels.cend());
    QCOMPARE((*name)->textFormat(), Qt::PlainText);
    // Selectable like the rest of what came from outside.
    QVERIFY((*name)->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
}

void TestMeetingReviewWindow::openSettingsShowsTheAccountPage()
{
    // Changed before the view is made, so the notes section offers the settings button from the
    // start.
    m_fixture->setTokenEndpoint(QString());
    const auto view = makeView();
    const auto buttons = view->notesSection()->findChildren<TamsoScrambleButton*>();
    const auto open = std::find_if(buttons.cbegin(), buttons.cend(), [](const TamsoScrambleButton* button) {
        return button->title() == u"Open Settings"_s;
    });
    QVERIFY(open != buttons.cend());
    QTest::mouseClick(*open, Qt::LeftButton);
    QCOMPARE(m_settingsShown, 1);
    QVERIFY(m_settingsWindow.isVisible());
}

// A meeting of a page of speakers or fewer, as every usual one is, shows all
// its rows at once.
void TestMeetingReviewWindow::aPageOfSpeakersShowsWhole()
{
    const auto two = makeView();
    QCOMPARE(two->speakerRows()->rows().size(), 2);
    QCOMPARE(two->talkRatioRows()->rows().size(), 2);

    // Exactly one page is the edge case: nothing may be held back for later scrolling, though the
    // limit is reached.
    m_fixture->store->add(manySpeakers(RowPages::pageSize));
    const auto view = makeView(otherId);
    // count() is the number of speakers in the meeting, rows() the widgets made so far. They are
    // equal here and differ for longer meetings.
    QCOMPARE(view->speakerRows()->count(), RowPages::pageSize);
    QCOMPARE(view->speakerRows()->rows().size(), RowPages::pageSize);
    QCOMPARE(view->talkRatioRows()->rows().size(), RowPages::pageSize);
    verifyRowsInOrder(*view);
    QVERIFY(view->tagTexts().contains(u"%1 speakers"_s.arg(RowPages::pageSize)));
}

// A meeting of many speakers opens with a page of rows; scrolling on to the end
// makes the rest, in order, down to the last speaker, whose new name is stored
// and shown in the talk ratio at once.
void TestMeetingReviewWindow::scrollingOnReachesTheLastSpeaker()
{
    // Three full pages and a short one of five, so the end of the list does not fall on a page
    // boundary.
    const int count = 3 * RowPages::pageSize + 5;
    m_fixture->store->add(manySpeakers(count));
    const auto view = makeView(otherId);
    RowPages* rows = view->speakerRows();
    RowPages* shares = view->talkRatioRows();
    QCOMPARE(rows->count(), count);
    QCOMPARE(rows->rows().size(), RowPages::pageSize);
    QCOMPARE(shares->rows().size(), RowPages::pageSize);
    QVERIFY(view->tagTexts().contains(u"%1 speakers"_s.arg(count)));
    const QString last = QString::number(count);
    // A speaker whose row is not made yet has no field, and the lookup gives null. Callers must be
    // ready for that in long meetings.
    QVERIFY(!view->nameField(last));

    QScrollBar* scroll = view->scrollView()->verticalScrollBar();
    // The maximum is read again on each pass, as new rows push the end further down. Growth in
    // either list counts as progress, and a pass in which neither grows times out and fails the
    // test instead of looping forever.
    while (rows->rows().size() < count || shares->rows().size() < count) {
        const qsizetype made = rows->rows().size() + shares->rows().size();
        scroll->setValue(scroll->maximum());
        QTRY_VERIFY(rows->rows().size() + shares->rows().size() > made);
    }
    verifyRowsInOrder(*view);
    // The transcript is still there below them all.
    const auto transcriptAtTheEnd = [&] {
        // Scrolls on every try, because the end may still be moving while layout catches up. An
        // empty visible region means the text is clipped away entirely.
        scroll->setValue(scroll->maximum());
        return !view->transcriptText()->visibleRegion().isEmpty();
    };
    QTRY_VERIFY(transcriptAtTheEnd());

    QLineEdit* field = view->nameField(last);
    QVERIFY(field);
    QTest::keyClicks(field, u"Zoe"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Just one entry: the blank fields of the other speakers store nothing. The extra parentheses
    // keep the macro from splitting the map at its commas.
    QCOMPARE(m_fixture->store->meeting(otherId)->speakerNames, (QMap<QString, QString> {{last, u"Zoe"_s}}));
    QCOMPARE(view->nameField(last), field);
    QCOMPARE(shares->rows().constLast()->findChild<ElidedLabel*>()->fullText(), u"Zoe"_s);
    QVERIFY(view->transcriptText()->text().contains(u"Speaker 1:"_s));
}

// Tab goes from one speaker's name to the next through every speaker, rows made
// on the way included, each scrolled into view, and then on to "Apply names",
// as assistive tools follow it.
void TestMeetingReviewWindow::tabReachesEverySpeakerInOrder()
{
    const int count = 2 * RowPages::pageSize + 3;
    m_fixture->store->add(manySpeakers(count));
    const auto view = makeView(otherId);
    QApplication::setActiveWindow(view.get());
    view->nameField(u"1"_s)->setFocus();
    QTRY_VERIFY(view->nameField(u"1"_s)->hasFocus());

    QStringList reached {u"1"_s};
    // Past each row's first words too, and then past the talk ratio's names.
    for (int presses = 0; presses < 4 * count && QApplication::focusWidget() != view->applyButton(); ++presses) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() != before);
        // Scrolled into view at once, also in a row made a moment ago: the next key may already be there.
        QVERIFY2(!QApplication::focusWidget()->visibleRegion().isEmpty(), qPrintable(reached.constLast()));
        if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            // The place of the field's row gives the speaker, counted from one. A field outside
            // these rows is noted as "elsewhere", so it fails the comparison below instead of
            // being passed over.
            const qsizetype row = view->speakerRows()->rows().indexOf(field->parentWidget());
            reached << (row < 0 ? u"elsewhere"_s : QString::number(row + 1));
        }
    }
    QStringList every;
    for (int index = 1; index <= count; ++index)
        every << QString::number(index);
    // Comparing whole lists catches a speaker that was skipped, visited twice or reached out of
    // order.
    QCOMPARE(reached, every);
    QCOMPARE(QApplication::focusWidget(), view->applyButton());
}

// The test class is declared in a source file, so its generated meta-object code has to be
// included after it; without that the test would not link.
TAMSO_TEST_MAIN(TestMeetingReviewWindow)
#include "TestMeetingReviewWindow.moc"
