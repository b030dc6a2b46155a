/*
 * Drives the history window through its widgets: header, cards, naming panel, deletion, save
 * failures, batches and the way to the settings. A test fills the store with keep(), shows the
 * window with open(), then clicks, types or changes the store, and usually calls settle() before
 * it looks at the widgets again. Expected results are compared on several sides where they could
 * differ: the cards shown, the JSON file, the clipboard and the count line. Timed behaviour
 * follows the fixture's clock, which stands still until a test advances it.
 */
#include "HistoryFixture.h"
#include "SettleEvents.h"
#include "TestMain.h"
#include "design/ClampedPlainText.h"
#include "design/GridFrame.h"
#include "design/TamsoButton.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoScroller.h"
#include "history/HistoryCardList.h"
#include "history/HistoryEntryCard.h"
#include "history/HistoryGlyphButton.h"
#include "history/HistorySpeakerNaming.h"
#include "history/HistoryViewModel.h"
#include "history/HistoryWindow.h"
#include "history/HistoryWindowController.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>

#include <time.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Names = HistoryFixture::Names;

namespace {

// The history window on the fixture's store, as the app builds it.
struct WindowFixture : HistoryFixture
{
    // A fixed seed, so that the window draws the same random numbers in each run.
    QRandomGenerator random {20};
    // Null until a test sets it. The controller gets a function that reads this member, so a value
    // set after construction still counts.
    QWidget* settingsWindow = nullptr;
    // Declared last because it refers to members before it and to the base's store, clipboard and
    // clock; it is therefore also destroyed first. The one clock serves as clock and scheduler, so
    // a single advance() moves both.
    HistoryWindowController controller {HistoryWindow::Dependencies {
        .history = *store,
        .clipboard = clipboard,
        .clock = clock,
        .scheduler = clock,
        .random = random,
        .settingsWindow = [this] { return settingsWindow; },
    }};

    HistoryWindow& window() { return *controller.window(); }
    HistoryCardList& list() { return *window().list(); }
    // value() gives a null pointer for an index past the last card, where operator[] would assert.
    HistoryEntryCard* card(int index) { return list().cards().value(index); }

    void open()
    {
        window().show();
        settle();
    }

    static void settle() { settleEvents(); }
};

// Taken from the cards in the order of the list, not from the store, so comparing it checks order,
// content and number at once.
QStringList cardTexts(HistoryCardList& list)
{
    QStringList texts;
    for (const HistoryEntryCard* card : list.cards())
        texts.append(card->entry().text);
    return texts;
}

} // namespace

// Each test has a WindowFixture of its own, so stores, windows and clocks are not shared between
// tests. The environment from initTestCase() is, since it belongs to the process.
class TestHistoryWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the tests, so that the date line on a card comes out the same on machines with
    // another time zone or language.
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        ::tzset();
        qputenv("LC_ALL", "en_US.UTF-8");
    }

    // Closing only hides the window: it keeps its place, its search, the open panel and a name not
    // saved yet.
    void windowIsCentredOnceAndKeptWhenClosed()
    {
        WindowFixture fixture;
        const HistoryEntry entry = HistoryFixture::entry(u"Speaker 1: hi Speaker 2: yo"_s);
        fixture.keep({entry});

        HistoryWindow& window = fixture.window();
        QCOMPARE(window.windowTitle(), u"History"_s);
        QCOMPARE(window.size(), QSize(700, 620));
        // Compared before the window is first shown, so the centring must already be done when the
        // controller hands it out.
        QCOMPARE(window.frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());

        fixture.open();
        // Checked once shown because Qt's layouts by default give a top-level window their own
        // minimum size; here the window must stay free to shrink.
        QCOMPARE(window.minimumSize(), QSize(0, 0));
        // Leaves a search, an open panel, an unsaved name and a new position behind, to be looked
        // for after reopening. "yo" occurs in the entry, so its card stays on show under the
        // search.
        window.searchField()->setText(u"  yo"_s);
        fixture.card(0)->namingButton()->click();
        fixture.card(0)->naming()->field(u"2"_s)->setText(u"Bo"_s);
        const QPoint movedTo = window.pos() + QPoint(40, 30);
        window.move(movedTo);

        // close() may report that the close event was refused even though the window has been
        // hidden, so either outcome is accepted.
        QVERIFY(window.close() || !window.isVisible());
        QVERIFY(!window.isVisible());
        // The same object as before, so references taken earlier stay valid after closing.
        QCOMPARE(fixture.controller.window(), &window);
        fixture.open();
        // Centring happens once; doing it again on showing would undo the user's move.
        QCOMPARE(window.pos(), movedTo);
        QCOMPARE(window.searchField()->text(), u"  yo"_s);
        QVERIFY(fixture.card(0)->naming());
        // "Bo" was never submitted, so it can come only from the panel that outlived the closing,
        // not from the store.
        QCOMPARE(fixture.card(0)->naming()->field(u"2"_s)->text(), u"Bo"_s);
    }

    void header_data()
    {
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("miss");

        QTest::newRow("nothing kept") << 0 << u""_s << true << u""_s;
        // An empty store wins over the search: the empty state shows, and no miss line with it.
        QTest::newRow("nothing kept, a search") << 0 << u"zz"_s << true << u""_s;
        QTest::newRow("kept") << 2 << u"\n "_s << false << u""_s;
        QTest::newRow("no match") << 2 << u"  zz "_s << false << u"Nothing matches \u201C  zz \u201D."_s;
    }
    void header()
    {
        QFETCH(int, kept);
        QFETCH(QString, search);
        QFETCH(bool, empty);
        QFETCH(QString, miss);

        WindowFixture fixture;
        QList<HistoryEntry> entries;
        for (int index = 0; index < kept; ++index)
            entries.append(HistoryFixture::entry(u"entry %1"_s.arg(index)));
        fixture.keep(entries);
        fixture.open();
        HistoryWindow& window = fixture.window();
        window.searchField()->setText(search);
        fixture.settle();

        // Counts what is kept, not what matches, so "no match" still reads "2 kept".
        QCOMPARE(window.countLine()->text(), u"%1 kept"_s.arg(kept));
        QCOMPARE(window.deleteAllButton()->isVisible(), !empty);
        QCOMPARE(window.emptyState()->isVisible(), empty);
        QCOMPARE(window.list()->isVisible(), !empty);
        // Asks whether the line is hidden within the list. isVisible() would also be false
        // whenever the list itself is hidden, as it is for an empty store, and would prove nothing
        // there.
        QCOMPARE(window.list()->missLine()->isVisibleTo(window.list()), !miss.isEmpty());
        if (!miss.isEmpty())
            QCOMPARE(window.list()->missLine()->text(), miss);
        // A miss leaves no cards at all; without one, each kept entry has its card.
        QCOMPARE(window.list()->cards().size(), miss.isEmpty() ? kept : 0);
    }

    // The "Speakers" tag follows the entry's flag, while the naming button follows the labels
    // found in the text. Each row has one without the other.
    void cardShowsDateTranscriptAndTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("diarization");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("namingButton");

        QTest::newRow("labels without the flag")
            << u"Speaker 1: hi"_s << false << QStringList {u"note"_s, u"de"_s, u"System audio"_s} << true;
        QTest::newRow("the flag without labels")
            << u"hi there"_s << true << QStringList {u"note"_s, u"de"_s, u"System audio"_s, u"Speakers"_s} << false;
    }
    void cardShowsDateTranscriptAndTags()
    {
        QFETCH(QString, text);
        QFETCH(bool, diarization);
        QFETCH(QStringList, tags);
        QFETCH(bool, namingButton);

        WindowFixture fixture;
        HistoryEntry entry = HistoryFixture::entry(text);
        entry.createdAt = HistoryFixture::fixedCreatedAt;
        entry.mode = u"note"_s;
        entry.languageCode = u"de"_s;
        entry.includedSystemAudio = true;
        entry.usedSpeakerDiarization = diarization;
        fixture.keep({entry});
        fixture.open();

        HistoryEntryCard* card = fixture.card(0);
        // U+202F is the narrow no-break space that the locale data puts before "PM". The line
        // relies on the UTC zone and the en_US locale set in initTestCase().
        QCOMPARE(card->dateLine(), u"Mar 5, 3:07\u202FPM"_s);
        QCOMPARE(card->transcript()->toPlainText(), text);
        QCOMPARE(card->tags(), tags);
        QCOMPARE(card->namingButton() != nullptr, namingButton);
    }

    // The card's copy button confirms, the menu's "Copy" does not; both copy the
    // whole text with the names, however little of it shows.
    // The design's scroller, not the style's bar with arrows, and the cards
    // ending where the header's "Delete all" does.
    void cardsLineUpWithTheHeader()
    {
        // Thirty cards are taller than the window, so the scroll bar is in use and takes its room
        // beside them, which is when the edges could part.
        WindowFixture fixture;
        QList<HistoryEntry> entries;
        for (int index = 0; index < 30; ++index)
            entries.append(HistoryFixture::entry(u"entry %1"_s.arg(index)));
        fixture.keep(entries);
        fixture.open();
        HistoryWindow& window = fixture.window();
        QVERIFY(qobject_cast<TamsoScroller*>(window.list()->verticalScrollBar()->style()));
        QVERIFY(window.list()->verticalScrollBar()->maximum() > 0);
        HistoryEntryCard* last = fixture.list().cards().last();
        const GridFrame* card = last->findChild<GridFrame*>();
        QVERIFY(card);
        // The edge to compare lies one gutter inside the frame widget's right side, so the gutter
        // is taken off after mapping to window coordinates.
        const int cardRight = card->mapTo(&window, QPoint(card->width(), 0)).x() - GridFrame::gutter;
        TamsoButton* deleteAll = window.deleteAllButton();
        // Measured at the button's body, as the widget may be wider than what it draws.
        const int headerRight = deleteAll->mapTo(&window, deleteAll->bodyRect().topRight().toPoint()).x();
        // One pixel of play, because the body's corner is rounded to whole pixels.
        QVERIFY2(qAbs(cardRight - headerRight) <= 1, qPrintable(u"%1 against %2"_s.arg(cardRight).arg(headerRight)));
    }

    void copyFromTheCard()
    {
        WindowFixture fixture;
        QStringList lines;
        for (int line = 1; line <= 20; ++line)
            lines.append(u"Speaker %1: line %2"_s.arg(line % 2 + 1).arg(line));
        fixture.keep({HistoryFixture::entry(lines.join(u'\n'), Names {{u"1"_s, u"Ann"_s}})});
        fixture.open();
        HistoryEntryCard* card = fixture.card(0);
        QString whole = lines.join(u'\n');
        whole.replace(u"Speaker 1:"_s, u"Ann:"_s);

        // The card shows its limit of lines while the entry has twenty, so the copies below cannot
        // have been taken from the visible text.
        QCOMPARE(card->transcript()->shownLineCount(), HistoryEntryCard::transcriptLines);
        QVERIFY(card->transcript()->toPlainText().endsWith(u'\u2026'));

        // Action 0 is "Copy"; action 1, used in deleting(), is "Delete".
        card->contextMenu()->actions().at(0)->trigger();
        QCOMPARE(fixture.clipboard.text(), whole);
        QVERIFY(!card->copyButton()->isConfirming());

        // Overwrites the first copy; otherwise the next comparison would pass even if the button
        // copied nothing.
        fixture.clipboard.writeText(u"something else"_s);
        card->copyButton()->click();
        QCOMPARE(fixture.clipboard.text(), whole);
        QVERIFY(card->copyButton()->isConfirming());
        // 1399 ms is the last moment of the 1.4 s confirmation, and the 1 ms below completes it.
        fixture.clock.advance(1399ms);
        QVERIFY(card->copyButton()->isConfirming());
        fixture.clock.advance(1ms);
        QVERIFY(!card->copyButton()->isConfirming());
    }

    void namingFromTheCard()
    {
        WindowFixture fixture;
        // Speaker 2 speaks first here, which shows that fields are found by number and not by
        // their place in the text.
        const QString text = u"Speaker 2: a Speaker 1: b"_s;
        fixture.keep(
            {HistoryFixture::entry(text, Names {{u"1"_s, u"Ann"_s}}), HistoryFixture::entry(u"Speaker 1: c"_s)});
        fixture.open();
        HistoryEntryCard* card = fixture.card(0);
        QCOMPARE(card->namingButton()->text(), u"Name speakers"_s);

        card->namingButton()->click();
        QCOMPARE(card->namingButton()->text(), u"Done"_s);
        HistorySpeakerNaming* naming = card->naming();
        QVERIFY(naming);
        QVERIFY(naming->swapButton());
        // The panel belongs to one card at a time; the second card also has a label but must not
        // open with the first.
        QVERIFY(!fixture.card(1)->naming());
        QCOMPARE(naming->field(u"1"_s)->text(), u"Ann"_s);
        QCOMPARE(naming->field(u"2"_s)->text(), u""_s);

        // Sent as key events, so the names take the same way as a user's typing, and Return then
        // submits them. Field 1 is left alone and keeps the stored "Ann".
        QTest::keyClicks(naming->field(u"2"_s), u"Bo"_s);
        QTest::keyClick(naming->field(u"2"_s), Qt::Key_Return);
        fixture.settle();
        QCOMPARE(fixture.file()[0][u"speakerNames"].toObject(), (QJsonObject {{u"1"_s, u"Ann"_s}, {u"2"_s, u"Bo"_s}}));
        // The same panel object as before: saving updates the card without rebuilding the panel,
        // so the field being typed in is not lost.
        QCOMPARE(card->naming(), naming);
        QCOMPARE(card->transcript()->toPlainText(), u"Bo: a Ann: b"_s);

        // Swaps the names and saves: 1 becomes "Bo" and 2 "Ann", so "Bo: a Ann: b" turns into
        // "Ann: a Bo: b". The labels in the text stay as they are.
        naming->swapButton()->click();
        fixture.settle();
        QCOMPARE(naming->field(u"1"_s)->text(), u"Bo"_s);
        QCOMPARE(naming->field(u"2"_s)->text(), u"Ann"_s);
        QCOMPARE(card->transcript()->toPlainText(), u"Ann: a Bo: b"_s);

        // Another card's panel closes this one; its own has no swap without speaker 2.
        fixture.card(1)->namingButton()->click();
        fixture.settle();
        QVERIFY(!card->naming());
        QVERIFY(fixture.card(1)->naming());
        QVERIFY(!fixture.card(1)->naming()->swapButton());

        // Applying with the field still blank closes the panel all the same, and the button goes
        // back from "Done" to its first text.
        fixture.card(1)->naming()->applyButton()->click();
        fixture.settle();
        QVERIFY(!fixture.card(1)->naming());
        QCOMPARE(fixture.card(1)->namingButton()->text(), u"Name speakers"_s);
    }

    // Deleting the card whose panel is open and whose "Copied" shows leaves
    // nothing behind; "Delete all" leaves the empty state and an empty file.
    void deleting()
    {
        WindowFixture fixture;
        fixture.keep({HistoryFixture::entry(u"Speaker 1: first"_s), HistoryFixture::entry(u"second"_s),
                      HistoryFixture::entry(u"third"_s)});
        fixture.open();
        HistoryEntryCard* first = fixture.card(0);
        // Starts a 1.4 s wait for a card that is about to go, and the next line opens its panel.
        first->copyButton()->click();
        first->namingButton()->click();
        // Turns null once the card is destroyed. The raw pointer must not be used after that, so
        // the check below goes through this one.
        QPointer<HistoryEntryCard> gone(first);

        first->deleteButton()->click();
        fixture.settle();
        QVERIFY(!gone);
        QCOMPARE(cardTexts(fixture.list()), (QStringList {u"second"_s, u"third"_s}));
        QCOMPARE(fixture.fileTexts(), (QStringList {u"second"_s, u"third"_s}));
        // Past the 1.4 s of the copy confirmation, so its wait runs out while the card no longer
        // exists.
        fixture.clock.advance(2s);
        QCOMPARE(fixture.window().findChildren<HistorySpeakerNaming*>().size(), 0);

        // "third" has moved up to index 1 now that the first card is gone; action 1 of its menu is
        // "Delete".
        fixture.card(1)->contextMenu()->actions().at(1)->trigger();
        fixture.settle();
        QCOMPARE(cardTexts(fixture.list()), QStringList {u"second"_s});
        QCOMPARE(fixture.fileTexts(), QStringList {u"second"_s});

        fixture.window().deleteAllButton()->click();
        fixture.settle();
        QCOMPARE(fixture.fileBytes(), "[]"_ba);
        QVERIFY(fixture.window().emptyState()->isVisible());
        QVERIFY(!fixture.window().deleteAllButton()->isVisible());
        QCOMPARE(fixture.window().countLine()->text(), u"0 kept"_s);
        // Searches the whole window, so cards that had left the list but were still alive would be
        // found too.
        QCOMPARE(fixture.window().findChildren<HistoryEntryCard*>().size(), 0);
    }

    // Opened from the tray, the window's keys go to the search: a Space typed at
    // once must never reach "Delete all" and wipe every transcript.
    void openedWindowTypesIntoTheSearch()
    {
        WindowFixture fixture;
        fixture.keep({HistoryFixture::entry(u"first"_s), HistoryFixture::entry(u"second"_s)});
        fixture.open();
        fixture.window().activateWindow();
        // The focus widget is null until the window is active, so the test waits before asking for
        // it.
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window()));
        QCOMPARE(QApplication::focusWidget(), fixture.window().searchField());

        // Goes to whichever widget has the focus. Were that a button, Space would press it, which
        // the file check below would show.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        fixture.settle();
        QCOMPARE(fixture.fileTexts(), (QStringList {u"first"_s, u"second"_s}));
        QCOMPARE(fixture.window().searchField()->text(), u" "_s);
    }

    // A file may hold one id twice: each entry gets its card, and "Delete"
    // removes every entry with that id.
    void repeatedIdsEachHaveACard()
    {
        WindowFixture fixture;
        HistoryEntry first = HistoryFixture::entry(u"first"_s);
        HistoryEntry twin = HistoryFixture::entry(u"twin"_s);
        // Two entries with one id and different texts, as reading such a file would give.
        twin.id = first.id;
        fixture.keep({first, twin, HistoryFixture::entry(u"other"_s)});
        fixture.open();
        QCOMPARE(cardTexts(fixture.list()), (QStringList {u"first"_s, u"twin"_s, u"other"_s}));

        // The click is on the second of the two, yet both go, because removal works by id and not
        // by the card's place.
        fixture.card(1)->deleteButton()->click();
        fixture.settle();
        QCOMPARE(cardTexts(fixture.list()), QStringList {u"other"_s});
        QCOMPARE(fixture.fileTexts(), QStringList {u"other"_s});
    }

    // A deletion the file did not take is shown, until a save succeeds.
    void failedSaveIsShown()
    {
        // The list follows the deletion although the file still holds the entry, so the notice is
        // the user's sign that the two differ.
        WindowFixture fixture;
        fixture.keep(
            {HistoryFixture::entry(u"first"_s), HistoryFixture::entry(u"second"_s), HistoryFixture::entry(u"third"_s)});
        fixture.open();
        QLabel* notice = fixture.window().saveFailedLine();
        QVERIFY(!notice->isVisible());

        // A folder where the file belongs: no write gets through, for root either.
        QVERIFY(QFile::remove(fixture.filePath()));
        QVERIFY(QDir().mkdir(fixture.filePath()));
        // Takes the expected warning out of the log; Qt Test also fails the test if the warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"history.json"_s));
        fixture.card(0)->deleteButton()->click();
        fixture.settle();
        QCOMPARE(cardTexts(fixture.list()), (QStringList {u"second"_s, u"third"_s}));
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(),
                 u"History could not be saved. Deleted transcripts may come back when Tamso Rorev restarts."_s);
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        QCOMPARE(notice->palette().color(QPalette::WindowText), TamsoPalette::crimson());

        // Works because the folder is empty, and clears the way for the next save.
        QVERIFY(QDir().rmdir(fixture.filePath()));
        fixture.card(0)->deleteButton()->click();
        fixture.settle();
        QVERIFY(!notice->isVisible());
        // The save writes the whole list, so the deletion of "first" that failed earlier reaches
        // the file together with that of "second".
        QCOMPARE(fixture.fileTexts(), QStringList {u"third"_s});
    }

    // Transcripts, names, tags and the search come from outside: never markup.
    void textFromOutsideShowsAsTyped()
    {
        WindowFixture fixture;
        // Holds tags, an image and a "%1", so taking it for rich text or passing it through arg()
        // would visibly change it.
        const QString text = u"Speaker 1: <b>x</b> <img src=p.png> %1"_s;
        HistoryEntry entry = HistoryFixture::entry(text, Names {{u"1"_s, u"<i>Ann</i>"_s}});
        entry.mode = u"<b>note</b>"_s;
        entry.languageCode = u"<u>de</u>"_s;
        fixture.keep({entry});
        fixture.open();
        HistoryEntryCard* card = fixture.card(0);

        QCOMPARE(card->transcript()->toPlainText(), u"<i>Ann</i>: <b>x</b> <img src=p.png> %1"_s);
        // In the document's HTML the bracket is escaped, so the image tag is text there and not an
        // image to be loaded. toPlainText() alone would not prove this.
        QVERIFY(card->transcript()->toHtml().contains(u"&lt;img src=p.png&gt;"_s));
        // QLabel's default format guesses from the content and would render such text, so each
        // label on the card has to be set to plain text.
        for (QLabel* label : card->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(card->tags(), (QStringList {u"<b>note</b>"_s, u"<u>de</u>"_s}));

        card->namingButton()->click();
        QCOMPARE(card->naming()->field(u"1"_s)->text(), u"<i>Ann</i>"_s);
        // Checked separately because the panel's labels do not exist until the panel is open.
        for (QLabel* label : card->naming()->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);

        // The search goes into the miss line's sentence, so a "%1" inside it must not be taken for
        // a place to fill.
        fixture.window().searchField()->setText(u"<b>zz %1"_s);
        fixture.settle();
        QLabel* miss = fixture.list().missLine();
        QCOMPARE(miss->text(), u"Nothing matches \u201C<b>zz %1\u201D."_s);
        QCOMPARE(miss->textFormat(), Qt::PlainText);

        // Tags can be searched like other text, and case is ignored for them too: this finds
        // "<b>x</b>".
        fixture.window().searchField()->setText(u"<B>X</b>"_s);
        fixture.settle();
        QCOMPARE(fixture.list().cards().size(), 1);
    }

    // A history kept forever may hold thousands: cards come a batch at a time.
    void cardsAreMadeInBatches()
    {
        WindowFixture fixture;
        QList<HistoryEntry> entries;
        for (int index = 0; index < 2000; ++index)
            entries.append(HistoryFixture::entry(u"entry %1\nwith a second line"_s.arg(index)));
        fixture.keep(entries);
        fixture.open();

        QCOMPARE(fixture.list().cards().size(), HistoryCardList::batchSize);
        // Counts the cards in the whole window, so cards made early but kept out of the list would
        // show up here.
        QCOMPARE(fixture.window().findChildren<HistoryEntryCard*>().size(), HistoryCardList::batchSize);

        QScrollBar* bar = fixture.list().verticalScrollBar();
        // Reaching the bottom asks for the next batch, exactly one for this jump.
        bar->setValue(bar->maximum());
        fixture.settle();
        QCOMPARE(fixture.list().cards().size(), 2 * HistoryCardList::batchSize);
        // Card n shows entry n at the end of the second batch as well, so the batches join without
        // a gap or a repeat.
        QCOMPARE(fixture.card(2 * HistoryCardList::batchSize - 1)->entry().text,
                 entries[2 * HistoryCardList::batchSize - 1].text);
    }

    // The list follows the store; cards of entries still shown are kept, with
    // what the user selected in them.
    void followsTheStore()
    {
        WindowFixture fixture;
        fixture.keep({HistoryFixture::entry(u"older"_s), HistoryFixture::entry(u"oldest"_s)});
        fixture.open();
        HistoryEntryCard* older = fixture.card(0);
        // textCursor() returns a copy, so the selection takes effect only once setTextCursor()
        // hands it back.
        QTextCursor selection = older->transcript()->textCursor();
        selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        older->transcript()->setTextCursor(selection);

        HistoryEntry newest = HistoryFixture::entry(u"newest"_s);
        newest.createdAt = HistoryFixture::fixedCreatedAt;
        fixture.store->add(newest);
        fixture.settle();

        QCOMPARE(cardTexts(fixture.list()), (QStringList {u"newest"_s, u"older"_s, u"oldest"_s}));
        // Compares pointers: the card moved from index 0 to 1 but is the same widget, which is why
        // the selection checked next survives.
        QCOMPARE(fixture.card(1), older);
        QCOMPARE(older->transcript()->textCursor().selectedText(), u"older"_s);
        QCOMPARE(fixture.window().countLine()->text(), u"3 kept"_s);
    }

    void retentionRemovalsShow()
    {
        WindowFixture fixture;
        HistoryEntry stale = HistoryFixture::entry(u"stale"_s);
        // Eight days in seconds, one day more than the limit set further down.
        stale.createdAt = HistoryFixture::fixedCreatedAt - 8 * 86400;
        fixture.keep({HistoryFixture::entry(u"fresh"_s), stale});
        fixture.open();
        // Both show at first, so the later loss of "stale" is due to the retention and not to how
        // the entries were loaded.
        QCOMPARE(cardTexts(fixture.list()), (QStringList {u"fresh"_s, u"stale"_s}));

        // Changing the setting removes nothing by itself in this test; applyRetention() is the
        // step that does, and the open window must follow.
        fixture.retention = HistoryRetention::SevenDays;
        fixture.store->applyRetention();
        fixture.settle();
        QCOMPARE(cardTexts(fixture.list()), QStringList {u"fresh"_s});
        QCOMPARE(fixture.window().countLine()->text(), u"1 kept"_s);
    }

    void openSettings_data()
    {
        QTest::addColumn<bool>("hasWindow");
        QTest::newRow("no settings window") << false;
        QTest::newRow("a settings window") << true;
    }
    void openSettings()
    {
        QFETCH(bool, hasWindow);
        WindowFixture fixture;
        QWidget settings;
        settings.resize(500, 400);
        // Put in the corner, so that a centred position afterwards can come only from the button's
        // click.
        settings.move(0, 0);
        if (hasWindow)
            fixture.settingsWindow = &settings;
        fixture.open();
        QVERIFY(fixture.window().emptyState()->isVisible());

        fixture.window().openSettingsButton()->click();
        QCOMPARE(settings.isVisible(), hasWindow);
        // Centred before it shows, when its frame is not known yet: off by the frame's width at most.
        const QPoint offCentre =
            settings.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // The position matters only when the window was handed over; otherwise it still sits
        // hidden in the corner. The length is |x| + |y|, so 3 across and 1 down just passes.
        if (hasWindow)
            QVERIFY2(offCentre.manhattanLength() <= 4, qPrintable(u"%1, %2"_s.arg(offCentre.x()).arg(offCentre.y())));
    }
};

TAMSO_TEST_MAIN(TestHistoryWindow)
#include "TestHistoryWindow.moc"
