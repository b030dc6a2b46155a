// Onboarding's permissions and shortcut page on the settings on disk and the
// fakes of the permissions and the desktop's settings panel: its rows,
// notices, help and buttons for each state of the two permissions, what
// "Allow" does for each, and the shortcut's failure shown as plain text.
#include "OnboardingFixture.h"
#include "TestMain.h"
#include "WholeTexts.h"
#include "design/FontRegistrar.h"
#include "design/GridFrame.h"
#include "design/TamsoButton.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoEmptyMark.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "onboarding/MacStep.h"
#include "onboarding/NoticeRow.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/OnboardingHeader.h"
#include "onboarding/PermissionHelp.h"
#include "onboarding/PermissionRow.h"
#include "shortcut/ShortcutRecorder.h"

#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// These texts are compared whole with what the page shows, so rewording one on the page means
// rewording it here as well. The three help texts are alternatives that permissionHelp chooses
// between from three flags. This one wins whenever the running copy is not the installed one,
// whatever the other two flags say.
const QString moveHelp =
    u"Start Tamso Rorev from its installed copy before granting access, so the desktop recognizes it."_s;
// Shown to an installed copy that has asked for the permission and still lacks it. As soon as the
// grant arrives the choice falls back to controlHelp.
const QString turnOnHelp = u"Turn on your desktop's accessibility support (assistive technologies), then come back - "
                           u"the tick appears by itself."_s;
const QString controlHelp = u"Permissions stay under your control in your desktop's settings."_s;
// The notice holds this text even while it is hidden: rows() compares it in all six states and
// checks separately whether it is visible.
const QString withoutAccessibility =
    u"Without Accessibility, Tamso cannot type for you. It will only copy the text to the clipboard after you stop."_s;

// The colour `widget` draws near its top-left corner, away from a tick.
QColor markColour(QWidget& widget)
{
    // The grabbed image is measured in device pixels, so the logical point is scaled before it is
    // read: at a ratio of 2, (1, 2) becomes pixel (2, 4). The x of 1 also has to fit the notice's
    // mark, which is 2 wide, so a larger x would read outside it.
    const QImage shot = widget.grab().toImage();
    return shot.pixelColor(QPoint(1, 2) * shot.devicePixelRatio());
}

bool isOutlineButton(const TamsoButton& button)
{
    // The style is a variant, and this asks just which kind of style the button has, not what
    // colours or sizes that style carries.
    return std::holds_alternative<TamsoOutlineButtonStyle>(button.buttonStyle());
}

// Where `widget` lies on the page.
QRect onPage(QWidget& widget, MacStep& page)
{
    // `page` has to be an ancestor of `widget`, as mapTo requires. The result is in page
    // coordinates, so widgets nested at different depths can be compared with one another.
    return QRect(widget.mapTo(&page, QPoint(0, 0)), widget.size());
}

} // namespace

// A test that shows the page builds its own fixture, sets the permissions it starts with, opens
// the window and goes to step 1. Since nothing is shared between fixtures, no grant or request
// counter carries over. A slot ending in `_data` supplies the rows for the slot it is named after.
class TestMacStep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void permissionHelpRules_data();
    void permissionHelpRules();
    void rows_data();
    void rows();
    void allowAccessibility_data();
    void allowAccessibility();
    void allowMicrophone_data();
    void allowMicrophone();
    void buttonsOfTheHelp();
    void recordingMovesNothing();
    void shortcutFailureIsPlainText();
};

// Qt Test runs this once before the other slots, so the faces are registered before a window
// measures its texts.
void TestMacStep::initTestCase()
{
    // The faces the app draws with, so that the rows' texts are measured as a user sees them.
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
}

// The rules have an order: a copy that is not installed comes first, then a request still without
// its grant, and the rest get the general text. The two combinations left out, both for a copy
// that is not installed, fall under the first rule.
void TestMacStep::permissionHelpRules_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("help");

    QTest::newRow("not the installed copy") << false << false << false << moveHelp;
    // Asked and granted would give controlHelp in an installed copy, so this row shows that the
    // installed flag is looked at before the others.
    QTest::newRow("not the installed copy, asked and granted") << false << true << true << moveHelp;
    QTest::newRow("asked, still missing") << true << true << false << turnOnHelp;
    QTest::newRow("not asked yet") << true << false << false << controlHelp;
    QTest::newRow("granted") << true << true << true << controlHelp;
    QTest::newRow("granted without asking") << true << false << true << controlHelp;
}

void TestMacStep::permissionHelpRules()
{
    QFETCH(bool, installed);
    QFETCH(bool, requested);
    QFETCH(bool, granted);
    QFETCH(QString, help);
    // The choice depends on its three arguments alone, so it is checked without a window or a
    // fixture.
    QCOMPARE(permissionHelp(installed, requested, granted), help);
}

// The first three columns set up the state and the last three are expected. The notice needs the
// microphone granted and Accessibility missing, the buttons need Accessibility missing and a panel
// to open, and continuing needs just the microphone.
void TestMacStep::rows_data()
{
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("accessibility");
    QTest::addColumn<bool>("panel");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<bool>("canContinue");

    QTest::newRow("neither") << false << false << true << false << true << false;
    // "Check again" stays in its row; nothing else is left for the help's buttons.
    QTest::newRow("neither, no accessibility panel") << false << false << false << false << false << false;
    // Missing Accessibility does not hold the user back: the notice tells what is lost, and the
    // page can still be left.
    QTest::newRow("microphone only") << true << false << true << true << true << true;
    QTest::newRow("microphone only, no accessibility panel") << true << false << false << true << false << true;
    // The opposite case: with Accessibility granted but no microphone, no notice appears and the
    // page cannot be left.
    QTest::newRow("Accessibility only") << false << true << true << false << false << false;
    QTest::newRow("both") << true << true << true << false << false << true;
}

void TestMacStep::rows()
{
    QFETCH(bool, microphone);
    QFETCH(bool, accessibility);
    QFETCH(bool, panel);
    QFETCH(bool, notice);
    QFETCH(bool, buttons);
    QFETCH(bool, canContinue);
    OnboardingFixture f;
    // The three states are set before open(), so the window is first shown with them.
    f.microphone.authorised = microphone;
    f.trust.setTrusted(accessibility);
    f.systemSettings.hasPanel = panel;
    f.open();
    f.goTo(1);
    MacStep& page = *f.view().macStep();
    // A child of a page that is not shown counts as invisible, so without this check the tests
    // below for hidden widgets could pass on the wrong page.
    QCOMPARE(f.view().currentPage(), &page);

    for (auto [row, granted] :
         {std::pair(page.microphoneRow(), microphone), std::pair(page.accessibilityRow(), accessibility)}) {
        QCOMPARE(row->isGranted(), granted);
        // The height is the same granted or not, and with or without "Check again" in the
        // Accessibility row, so a grant does not shift what lies below.
        QCOMPARE(row->height(), 70);
        // Marks and controls come in pairs: tick and "Allowed" for a grant, empty mark and "Allow"
        // without one. Checking both halves catches a row that shows the two states at once or
        // neither.
        QCOMPARE(row->checkMark()->isVisible(), granted);
        QCOMPARE(row->emptyMark()->isVisible(), !granted);
        QCOMPARE(row->allowButton()->isVisible(), !granted);
        QCOMPARE(row->allowedLabel()->isVisible(), granted);
        QVERIFY(isOutlineButton(*row->allowButton()));
        if (granted) {
            QCOMPARE(row->allowedLabel()->text(), u"Allowed"_s);
            QCOMPARE(row->allowedLabel()->font().family(), TamsoType::monoFamily);
            QCOMPARE(row->allowedLabel()->palette().color(QPalette::WindowText), TamsoPalette::forest());
            QCOMPARE(markColour(*row->checkMark()), TamsoPalette::forest());
        } else {
            QCOMPARE(row->allowButton()->text(), u"Allow"_s);
        }
    }
    QCOMPARE(page.microphoneRow()->titleLabel()->text(), u"Microphone"_s);
    QCOMPARE(page.accessibilityRow()->detailLabel()->text(),
             u"Lets Tamso type into the app beneath your cursor - the whole point of realtime."_s);

    QCOMPARE(page.accessibilityNotice()->isVisible(), notice);
    QCOMPARE(page.accessibilityNotice()->text(), withoutAccessibility);
    QCOMPARE(page.accessibilityNotice()->tint(), TamsoPalette::honeyInk());
    // The mark's colour and the notice's place are read while it is visible, since a hidden notice
    // takes no part in the layout.
    if (notice) {
        QCOMPARE(markColour(*page.accessibilityNotice()->mark()), TamsoPalette::honeyInk());
        QCOMPARE(page.accessibilityNotice()->mark()->size(), QSize(2, 14));
        // Between the two cards, 18 from each.
        QCOMPARE(onPage(*page.accessibilityNotice(), page).top() - 18,
                 onPage(*page.permissionCard(), page).top() + page.permissionCard()->frameRect().bottom() + 1);
    }
    QVERIFY(page.shortcutNotice()->isHidden() || !page.shortcutNotice()->isVisible());

    QCOMPARE(page.buttonRow()->isVisible(), buttons);
    QCOMPARE(page.openSettingsButton()->isVisible(), buttons);
    // Restarting is offered after a request that brought no grant. Nothing is requested here, so
    // the button stays away in all six states.
    QVERIFY(!page.restartButton()->isVisible());
    // "Check again" lies in the Accessibility row under "Allow", and the row's
    // texts keep their whole width beside them.
    PermissionRow& row = *page.accessibilityRow();
    // The button belongs to the row and not to buttonRow(), so it remains available when there is
    // no panel and buttonRow() is hidden.
    QVERIFY(row.isAncestorOf(page.checkAgainButton()));
    QCOMPARE(page.checkAgainButton()->isVisible(), !accessibility);
    if (!accessibility) {
        // Both rectangles are brought into the row's coordinates, because the buttons' own
        // geometry is relative to whatever parent holds them.
        const QRect allow(row.allowButton()->mapTo(&row, QPoint()), row.allowButton()->size());
        const QRect checkAgain(page.checkAgainButton()->mapTo(&row, QPoint()), page.checkAgainButton()->size());
        QVERIFY2(row.rect().contains(allow) && row.rect().contains(checkAgain), "the buttons leave their row");
        QVERIFY(checkAgain.top() >= allow.bottom() + 1);
        QCOMPARE(checkAgain.right(), allow.right());
    }
    const QStringList cuts = WholeTexts::cuts(row);
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
    // Nothing has been requested yet, so the general text stands even where a permission is
    // missing.
    QCOMPARE(page.helpLabel()->text(), controlHelp);

    QCOMPARE(f.view().footer()->primaryButton()->isEnabled(), canContinue);
    // The cards line up 24 from the window's sides, the first 24 under the header's rule.
    const QRect card =
        page.permissionCard()->frameRect().translated(page.permissionCard()->mapTo(&f.window(), QPoint()));
    QCOMPARE(card.left(), 24);
    // The window is 680 wide and QRect::right() is the last column inside, so a margin of 24 puts
    // the card's right edge at column 655.
    QCOMPARE(card.right(), 680 - 24 - 1);
    // The 1 is the rule under the header, and the 24 is counted from below it.
    QCOMPARE(card.top(), f.view().header()->height() + 1 + 24);
    QCOMPARE(onPage(*page.helpLabel(), page).left() + page.mapTo(&f.window(), QPoint()).x(), 24);
}

// `trusted` is applied after the page is on show, and `grantsOnRequest` decides whether the fake
// grants when asked. `requests` and `openings` then tell how far "Allow" had to go: the request
// first, the settings panel if that changed nothing.
void TestMacStep::allowAccessibility_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("grantsOnRequest");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("openings");
    QTest::addColumn<bool>("granted");

    QTest::newRow("the request changes nothing") << false << false << 1 << 1 << false;
    QTest::newRow("the request grants it") << false << true << 1 << 0 << true;
    // Granted elsewhere since the page last looked.
    QTest::newRow("already granted") << true << true << 0 << 0 << true;
}

void TestMacStep::allowAccessibility()
{
    QFETCH(bool, trusted);
    QFETCH(bool, grantsOnRequest);
    QFETCH(int, requests);
    QFETCH(int, openings);
    QFETCH(bool, granted);
    OnboardingFixture f;
    f.trust.setTrusted(false);
    f.trust.grantsOnRequest = grantsOnRequest;
    f.open();
    f.goTo(1);
    // The permission changes behind the page's back. Virtual time does not move before the press,
    // so no poll comes due and the press itself has to find the grant.
    f.trust.setTrusted(trusted);
    MacStep& page = *f.view().macStep();
    QVERIFY(!f.view().accessibilityRequested());

    page.accessibilityRow()->allowButton()->click();
    f.settle();
    // The flag records that the user pressed "Allow", not that the desktop was asked: in the
    // "already granted" row it is set although `requests` stays 0.
    QVERIFY(f.view().accessibilityRequested());
    QCOMPARE(f.trust.requests, requests);
    QCOMPARE(f.systemSettings.openings, openings);
    QCOMPARE(page.accessibilityRow()->isGranted(), granted);
    // The fixture grants the microphone by default, so here the notice depends on Accessibility
    // alone.
    QCOMPARE(page.accessibilityNotice()->isVisible(), !granted);
    QCOMPARE(page.buttonRow()->isVisible(), !granted);
    QCOMPARE(page.restartButton()->isVisible(), !granted);
    QCOMPARE(page.helpLabel()->text(), granted ? controlHelp : turnOnHelp);
    QCOMPARE(f.view().footer()->primaryButton()->text(),
             granted ? u"Continue"_s : u"Continue without realtime typing"_s);
    // What follows needs a permission that is still missing, which leaves the first data row.
    if (granted)
        return;

    // Granted in the desktop's settings meanwhile: the next poll shows it, and
    // the help goes back to where permissions stay.
    f.trust.setTrusted(true);
    // Half a second of virtual time is enough for the next poll to fall due, with no real waiting.
    f.clock.advance(500ms);
    f.settle();
    QVERIFY(page.accessibilityRow()->isGranted());
    QVERIFY(!page.buttonRow()->isVisible());
    QCOMPARE(page.helpLabel()->text(), controlHelp);
    // The request is remembered after the grant. The help changed because the permission is now
    // granted, not because the flag was cleared.
    QVERIFY(f.view().accessibilityRequested());
}

void TestMacStep::allowMicrophone_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("allowed") << true;
    QTest::newRow("refused") << false;
}

void TestMacStep::allowMicrophone()
{
    QFETCH(bool, answer);
    OnboardingFixture f;
    f.microphone.authorised = false;
    // The fake holds its reply back until answer() is called, which opens up the time between the
    // press and the user's decision.
    f.microphone.answersLater = true;
    f.open();
    f.goTo(1);
    MacStep& page = *f.view().macStep();

    page.microphoneRow()->allowButton()->click();
    f.settle();
    QCOMPARE(f.microphone.requests, 1);
    // A request still waiting for its answer does not count as a grant.
    QVERIFY(!page.microphoneRow()->isGranted());
    f.microphone.answer(answer);
    f.settle();
    QCOMPARE(page.microphoneRow()->isGranted(), answer);
    QCOMPARE(f.view().footer()->primaryButton()->isEnabled(), answer);
    if (answer)
        return;
    // A second press asks again, without looking at the status first.
    page.microphoneRow()->allowButton()->click();
    // No settle() comes between the press and this answer, so the press has to make its request
    // before click() returns.
    f.microphone.answer(true);
    f.settle();
    QCOMPARE(f.microphone.requests, 2);
    QVERIFY(page.microphoneRow()->isGranted());
}

void TestMacStep::buttonsOfTheHelp()
{
    OnboardingFixture f;
    f.trust.setTrusted(false);
    f.trust.grantsOnRequest = false;
    // The panel will fail to start, yet `openings` still counts the attempt.
    f.systemSettings.starts = false;
    f.open();
    f.goTo(1);
    MacStep& page = *f.view().macStep();

    // A panel that cannot start changes nothing on the page.
    page.openSettingsButton()->click();
    f.settle();
    QCOMPARE(f.systemSettings.openings, 1);
    QVERIFY(page.openSettingsButton()->isVisible());
    // Opening the settings is not a request for the permission.
    QCOMPARE(f.trust.requests, 0);

    const int reads = f.trust.reads;
    f.trust.setTrusted(true);
    page.checkAgainButton()->click();
    f.settle();
    // "Check again" reads the permission exactly once. Polling adds no read of its own because the
    // virtual clock stands still.
    QCOMPARE(f.trust.reads, reads + 1);
    QVERIFY(page.accessibilityRow()->isGranted());
    QVERIFY(!page.buttonRow()->isVisible());

    f.trust.setTrusted(false);
    // Called on the view directly, because the row still shows the earlier grant and so hides its
    // "Allow". The request finds the permission gone and does not bring it back, which is what
    // makes the restart button appear.
    f.view().requestAccessibility();
    f.settle();
    QVERIFY(page.restartButton()->isVisible());
    page.restartButton()->click();
    QCOMPARE(f.relaunches, 1);
}

// Recording starts with a wider prompt than the caps: the help beside the
// recorder keeps its width and lines, and nothing on the page moves.
void TestMacStep::recordingMovesNothing()
{
    OnboardingFixture f;
    f.open();
    f.goTo(1);
    MacStep& page = *f.view().macStep();
    ShortcutRecorder& recorder = *page.shortcutRecorder();
    const auto help = page.shortcutCard()->findChildren<TamsoLabel*>();
    // The search goes through all descendants, so a count of one also proves that first() is the
    // help and not a label inside the recorder.
    QCOMPARE(help.size(), 1);
    const QRect helpBefore = onPage(*help.first(), page);
    const QRect cardBefore = onPage(*page.shortcutCard(), page);
    const int capsWidth = recorder.width();
    QTest::mouseClick(&recorder, Qt::LeftButton, {}, recorder.rect().center());
    f.settle();
    QVERIFY(recorder.isRecording());
    // Unless the recorder really grows, the two comparisons after this would pass without showing
    // anything.
    QVERIFY(recorder.width() > capsWidth);
    QCOMPARE(onPage(*help.first(), page), helpBefore);
    QCOMPARE(onPage(*page.shortcutCard(), page), cardBefore);
    QTest::keyClick(&recorder, Qt::Key_Escape);
    f.settle();
}

void TestMacStep::shortcutFailureIsPlainText()
{
    OnboardingFixture f;
    f.open();
    f.goTo(1);
    MacStep& page = *f.view().macStep();
    QVERIFY(!page.shortcutNotice()->isVisible());
    QVERIFY(page.shortcutCard()->isAncestorOf(page.shortcutRecorder()));

    // The text carries both a tag and entities. The comparisons hold if the notice passes it on
    // character for character, neither escaping it nor stripping the markup.
    const QString failure = u"<b>Taken</b> by &lt;other&gt; app"_s;
    // The failure is set in the settings store and reaches the page from there; the page is not
    // told directly.
    f.disk.store.setShortcutError(failure);
    f.settle();
    NoticeRow& notice = *page.shortcutNotice();
    QVERIFY(notice.isVisible());
    QCOMPARE(notice.text(), failure);
    QCOMPARE(notice.label()->text(), failure);
    QCOMPARE(notice.tint(), TamsoPalette::crimson());
    QCOMPARE(markColour(*notice.mark()), TamsoPalette::crimson());
    // Between the shortcut card and the help, 18 from each.
    const QRect card = onPage(*page.shortcutCard(), page);
    // frameRect() is in the card's own coordinates, hence the added top. With a top of 200 and a
    // frame bottom of 99, the first free line is 300 and the notice starts at 318.
    QCOMPARE(onPage(notice, page).top(), card.top() + page.shortcutCard()->frameRect().bottom() + 1 + 18);
    QCOMPARE(onPage(*page.helpLabel(), page).top(), onPage(notice, page).bottom() + 1 + 18);

    f.disk.store.setShortcutError(QString());
    f.settle();
    QVERIFY(!notice.isVisible());
    // The help takes the very place the notice had. A hidden notice gives up its gap along with
    // its height, so 18 remain and not 36.
    QCOMPARE(onPage(*page.helpLabel(), page).top(), card.top() + page.shortcutCard()->frameRect().bottom() + 1 + 18);
}

// The class with Q_OBJECT is declared in this source file, so the .moc include below has to stay:
// without it the class's meta-object code is missing and the program does not link.
TAMSO_TEST_MAIN(TestMacStep)
#include "TestMacStep.moc"
