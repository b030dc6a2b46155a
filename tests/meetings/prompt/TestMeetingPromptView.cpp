/*
 * Draws a prompt card into an image and checks its build-up, its hide, its text lines and its
 * buttons, by layout numbers and by pixels. Most tests use a Fixture, where a model feeds the view
 * and a separate controller takes the presses. The two are not linked, so the card can show a
 * question the controller does not have open. revealTo() sets how far the card is built by dating
 * the start of the reveal back on a virtual clock; the view works the fraction out from model and
 * clock.
 */
#include "PromptFakes.h"
#include "TestMain.h"
#include "design/TamsoButton.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "meetings/prompt/MeetingPromptModel.h"
#include "meetings/prompt/MeetingPromptView.h"
#include "overlay/CardReveal.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Has a detail and both buttons but no actions and no time-out; presses() adds actions of its own.
MeetingPromptSpec callOffer()
{
    MeetingPromptSpec spec;
    spec.title = u"A call started in Zoom"_s;
    spec.detail = u"Record this meeting? Tamso listens on this computer and separates the speakers - it does not "
                  u"join the call."_s;
    spec.primary = u"Record meeting"_s;
    spec.secondary = u"Not now"_s;
    return spec;
}

// How far a colour is from the card's own.
int distanceFromWarm(const QColor& colour)
{
    const QColor warm = TamsoPalette::warmTint();
    // Sums the differences of the three channels and leaves alpha out. A pixel off by 2, 3 and 1
    // is at distance 6, within the limit of 8 used for cells.
    return qAbs(colour.red() - warm.red()) + qAbs(colour.green() - warm.green()) + qAbs(colour.blue() - warm.blue());
}

// A prompt card over a model of its own, as the onboarding window shows one;
// its presses go to a controller that may have a prompt open.
struct Fixture
{
    explicit Fixture(std::optional<MeetingPromptSpec> spec = callOffer())
    {
        model.setSpec(spec);
        // The view takes the size its spec asks for, so that places from layout() can be looked up
        // in the grabbed image.
        view.resize(MeetingPromptView::panelSize(spec));
    }

    void revealTo(double reveal)
    {
        model.setIsShowing(true);
        // A full reveal takes 420 ms, so 0.5 puts the start 210 ms back and 1 puts it 420 ms back.
        // The clock itself does not move.
        model.setRevealStart(clock.now().addMSecs(-qRound64(reveal * 420)));
    }

    // Members are built from the top down and torn down in reverse. The clock comes first and the
    // view last because the view is handed references to the members above it.
    VirtualClock clock;
    PromptFakes fakes {clock};
    // Has no prompt open until a test calls show() on it; the spec in the model below does not
    // count.
    std::unique_ptr<MeetingPromptController> prompts = fakes.make();
    MeetingPromptModel model {clock};
    // A fixed seed, so what the view draws from it is the same in each run.
    QRandomGenerator random {7};
    // The one clock serves as clock and as scheduler, so time read and timers due move together.
    MeetingPromptView view {{
        .model = model,
        .answers = *prompts,
        .clock = clock,
        .scheduler = clock,
        .random = random,
    }};
};

} // namespace

class TestMeetingPromptView : public QObject
{
    Q_OBJECT

private slots:
    void reveal_data();
    void reveal();
    void halfBuiltCardShowsCellsOnly();
    void builtCardHasItsBorderTextAndButtons();
    void withoutCompositorOnlyTheCardIsDrawn();
    void detailLines_data();
    void detailLines();
    void aLongDetailGrowsTheWindowInsteadOfCuttingTheButtons();
    void presses_data();
    void presses();
    void aHidingCardKeepsItsQuestion();
};

void TestMeetingPromptView::reveal_data()
{
    QTest::addColumn<bool>("showing");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<double>("reveal");
    QTest::addColumn<double>("shadow");
    QTest::addColumn<double>("offset");

    // 378 / 420 = 0.9, and the card sits 18 * 0.1 = 1.8 above its resting place. The shadow lags
    // behind: a straight 0.16 * 0.9 would be 0.144.
    QTest::newRow("nearly built") << true << 378 << 0.9 << 0.0457 << -1.8;
    QTest::newRow("built") << true << 420 << 1.0 << 0.16 << 0.0;
    // A hide runs the same 420 ms backwards: 1 - 210 / 420 = 0.5. The shadow is already gone by
    // then.
    QTest::newRow("hiding 0.21 s") << false << 210 << 0.5 << 0.0 << -9.0;
    // Past the 420 ms the reveal stays at 0 and does not go negative.
    QTest::newRow("hidden") << false << 500 << 0.0 << 0.0 << -18.0;
}

void TestMeetingPromptView::reveal()
{
    QFETCH(bool, showing);
    QFETCH(int, elapsed);
    QFETCH(double, reveal);
    QFETCH(double, shadow);
    QFETCH(double, offset);

    Fixture f;
    f.model.setIsShowing(showing);
    f.model.setRevealStart(f.clock.now());
    f.clock.advance(std::chrono::milliseconds(elapsed));
    QVERIFY(qAbs(f.view.reveal() - reveal) < 1e-9);
    QVERIFY(qAbs(MeetingPromptView::shadow.opacity(reveal) - shadow) < 1e-4);
    // The card's top at a given reveal. Comparing it with the top at 1 tests the slide alone,
    // whatever the margin above the card.
    const auto at = [&](double p) {
        return MeetingPromptView::layout(f.model.spec(), p).card.top();
    };
    QVERIFY(qAbs(at(reveal) - at(1) - offset) < 1e-9);
}

void TestMeetingPromptView::halfBuiltCardShowsCellsOnly()
{
    Fixture f;
    f.revealTo(0.5);
    // The view itself is not shown, so isVisible() would be false for any child. isVisibleTo()
    // tells whether the button would appear along with the view.
    QVERIFY(!f.view.primaryButton().isVisibleTo(&f.view));
    const QImage image = f.view.grab().toImage();
    const QRectF card = MeetingPromptView::layout(f.model.spec(), 0.5).card;
    int laid = 0;
    int missing = 0;
    for (int y = int(card.top()) + 1; y < card.bottom() - 1; ++y) {
        for (int x = int(card.left()) + 1; x < card.right() - 1; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A fully clear pixel is a cell not laid yet.
            if (pixel.alpha() == 0) {
                ++missing;
                continue;
            }
            ++laid;
            // No text, no button, no border: only the card's own colour (a
            // faint cell's colour is only as exact as its alpha allows).
            if (pixel.alpha() >= 64)
                QVERIFY2(distanceFromWarm(pixel) < 8,
                         qPrintable(u"(%1, %2): %3 at %4"_s.arg(x).arg(y).arg(pixel.name()).arg(pixel.alpha())));
        }
    }
    // Both counts are needed: an empty card would pass the colour check, and so would one already
    // filled.
    QVERIFY(laid > 1000 && missing > 1000);
}

void TestMeetingPromptView::builtCardHasItsBorderTextAndButtons()
{
    Fixture f;
    f.revealTo(1);
    const MeetingPromptView::Layout at = MeetingPromptView::layout(f.model.spec(), 1);
    // 12 + 416 + 12 makes the window's width of 440. The height is compared with itself, so only
    // position and width are tested here.
    QCOMPARE(at.card, QRectF(12, 12, 416, at.card.height()));
    QVERIFY(f.view.primaryButton().isVisibleTo(&f.view));
    QVERIFY(f.view.secondaryButton().isVisibleTo(&f.view));
    QCOMPARE(f.view.primaryButton().text(), u"Record meeting"_s);
    QCOMPARE(f.view.secondaryButton().title(), u"Not now"_s);
    // With NoFocus neither a click nor the Tab key gives the button the keyboard focus.
    QVERIFY(!f.view.primaryButton().hasFocus() && f.view.primaryButton().focusPolicy() == Qt::NoFocus);

    const QImage image = f.view.grab().toImage();
    // Half way down, so the samples stay clear of the corners.
    const int middle = int(at.card.center().y());
    // A 1-point border, darker than the warm surface inside it.
    const QColor border = image.pixelColor(int(at.card.left()), middle);
    // Three pixels in is past the border, on the surface itself.
    const QColor inside = image.pixelColor(int(at.card.left()) + 3, middle);
    QCOMPARE(border.alpha(), 255);
    QVERIFY(distanceFromWarm(inside) < 24);
    QVERIFY(border.lightness() < inside.lightness() - 8);
    // Ink in the title and the detail.
    const auto darkest = [&](const QRectF& area) {
        // Starts at the lightest value there is, so one dark pixel is enough to bring it down.
        int lightness = 255;
        for (int y = int(area.top()); y < area.bottom(); ++y)
            for (int x = int(area.left()); x < area.right(); ++x)
                lightness = std::min(lightness, image.pixelColor(x, y).lightness());
        return lightness;
    };
    // The title must have darker ink than is asked of the detail: below 80 against below 170.
    QVERIFY(darkest(at.title) < 80);
    QVERIFY(darkest(at.detail) < 170);
    // The buttons sit in their row, inside the card.
    const QRect primary = f.view.primaryButton().geometry();
    // One pixel is taken off each side, which leaves room for a button edge rounded to whole
    // pixels.
    QVERIFY(at.card.contains(primary.adjusted(1, 1, -1, -1)));
    QVERIFY(f.view.secondaryButton().geometry().left() > primary.right());
}

void TestMeetingPromptView::withoutCompositorOnlyTheCardIsDrawn()
{
    Fixture f;
    f.view.setCompositing(false);
    f.revealTo(1);
    const QRectF card = MeetingPromptView::layout(f.model.spec(), 1).card;
    // Without a compositor the region is the card's rectangle, widened to whole pixels, with no
    // room for a shadow around it.
    QCOMPARE(f.view.drawnRegion(), QRegion(card.toAlignedRect()));
    const QImage image = f.view.grab().toImage();
    // No shadow below the card.
    QCOMPARE(image.pixelColor(QPointF(card.center().x(), card.bottom() + 6).toPoint()).alpha(), 0);

    f.revealTo(0.5);
    const QRegion cells = f.view.drawnRegion();
    // Part-way through, the region must be neither empty nor the whole card.
    QVERIFY(!cells.isEmpty() && cells != QRegion(card.toAlignedRect()));
}

void TestMeetingPromptView::detailLines_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("none") << QString() << QStringList();
    QTest::newRow("one line") << u"Is the meeting over?"_s << QStringList {u"Is the meeting over?"_s};
    // A carriage return with a line feed counts as one break, not two.
    QTest::newRow("line breaks") << u"One\ntwo\r\nthree"_s << QStringList {u"One"_s, u"two"_s, u"three"_s};
    // Three lines at most: what is left after the second break is joined with spaces into the last
    // line.
    QTest::newRow("more breaks than lines") << u"a\nb\nc\nd"_s << QStringList {u"a"_s, u"b"_s, u"c d"_s};
}

void TestMeetingPromptView::detailLines()
{
    QFETCH(QString, detail);
    QFETCH(QStringList, lines);
    QCOMPARE(MeetingPromptView::detailLines(detail), lines);
}

void TestMeetingPromptView::aLongDetailGrowsTheWindowInsteadOfCuttingTheButtons()
{
    MeetingPromptSpec spec = callOffer();
    // The size for a title and one button, with no detail at all.
    QCOMPARE(MeetingPromptView::panelSize(MeetingPromptSpec {.title = u"Short"_s, .primary = u"OK"_s}),
             QSize(440, 168));

    // Forty repeats overflow three lines by far, so the last one is cut and ends in an ellipsis.
    // That limit also bounds how tall the window can grow.
    spec.detail = QString(u"In your calendar for 3:07 PM with a Google Meet link. Record it here? "_s).repeated(40);
    const QStringList lines = MeetingPromptView::detailLines(spec.detail);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.last().endsWith(u'…'));
    const QSize size = MeetingPromptView::panelSize(spec);
    const MeetingPromptView::Layout at = MeetingPromptView::layout(spec, 1);
    QVERIFY(at.buttonRow.bottom() < at.card.bottom());
    QCOMPARE(size.width(), 440);
    // At least 12 must stay free below the card, as much as builtCardHasItsBorderTextAndButtons()
    // finds above and beside it.
    QVERIFY(size.height() >= at.card.bottom() + 12);

    Fixture f(spec);
    f.revealTo(1);
    QVERIFY(f.view.rect().contains(f.view.primaryButton().geometry()));
}

void TestMeetingPromptView::presses_data()
{
    QTest::addColumn<bool>("promptOpen");
    QTest::addColumn<bool>("primary");
    QTest::addColumn<QStringList>("ran");

    QTest::newRow("primary, prompt open") << true << true << QStringList {u"primary"_s};
    QTest::newRow("second, prompt open") << true << false << QStringList {u"secondary"_s};
    // The card shows its question all the same, but the controller has none, so the press must do
    // nothing.
    QTest::newRow("primary, none open") << false << true << QStringList();
}

// The sample card of the onboarding window sends its presses to the
// controller, which answers only a prompt of its own.
void TestMeetingPromptView::presses()
{
    QFETCH(bool, promptOpen);
    QFETCH(bool, primary);
    QFETCH(QStringList, ran);

    Fixture f;
    QStringList actions;
    if (promptOpen) {
        MeetingPromptSpec open = callOffer();
        open.onPrimary = [&] {
            actions << u"primary"_s;
        };
        open.onSecondary = [&] {
            actions << u"secondary"_s;
        };
        f.prompts->show(open);
    }
    f.revealTo(1);
    f.view.show();
    // The two getters return different types. The cast to the base class gives both branches the
    // same one, so the result can bind as a reference.
    TamsoButton& button = primary ? f.view.primaryButton() : static_cast<TamsoButton&>(f.view.secondaryButton());
    // Aims at the middle of the button's body, which need not be the middle of the whole widget.
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.bodyRect().center().toPoint());
    QCOMPARE(actions, ran);
    // Holds for all rows: the prompt was answered, or there was none.
    QVERIFY(!f.prompts->spec());
}

void TestMeetingPromptView::aHidingCardKeepsItsQuestion()
{
    Fixture f;
    f.revealTo(1);
    // The model loses its spec and then starts to hide. The view must keep the old question until
    // the hide is over, or the card would go blank while still on screen.
    f.model.setSpec(std::nullopt);
    f.model.setIsShowing(false);
    f.model.setRevealStart(f.clock.now());
    QCOMPARE(f.view.shownSpec()->title, u"A call started in Zoom"_s);
    QCOMPARE(f.view.primaryButton().text(), u"Record meeting"_s);

    MeetingPromptSpec next;
    next.title = u"Is the meeting over?"_s;
    next.primary = u"Stop and review"_s;
    // A new spec takes over at once, even while the model still says hiding. It has no second
    // button, so the old one must go.
    f.model.setSpec(next);
    QCOMPARE(f.view.shownSpec()->title, u"Is the meeting over?"_s);
    QVERIFY(!f.view.secondaryButton().isVisibleTo(&f.view));
}

TAMSO_TEST_MAIN(TestMeetingPromptView)
#include "TestMeetingPromptView.moc"
