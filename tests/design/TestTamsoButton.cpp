/*
 * Drives the buttons with a virtual clock and simulated pointer events, then reads back their
 * state, size hints and painted pixels. A test that builds a button passes it one VirtualClock for
 * both clock arguments, so a motion goes only as far as the test advances it. The usual order is
 * to build, resize to the size hint, set the enabled state, send pointer events, advance past the
 * motion and then compare. Colours are sampled at fillPoint and checked against a second button or
 * against a blend worked out from the palette.
 */
#include "ColourBlending.h"
#include "ControlEvents.h"
#include "PaintedBounds.h"
#include "TestMain.h"
#include "design/FontRegistrar.h"
#include "design/TamsoButton.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "platform/fake/VirtualClock.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Lets QTest::addColumn and QFETCH carry the style variant, which they store in a QVariant.
Q_DECLARE_METATYPE(TamsoButtonStyle)

namespace {

// The size tests measure this same string, so their expected widths follow it. It must stay long
// enough for its 14 and 13.5 pixel widths to differ by more than 1.
const QString title = u"Continue"_s;

// grab() also paints the window background, so a translucent fill comes back already blended over
// it. The point indexes image pixels, which equal widget coordinates at a device pixel ratio of 1.
QColor pixel(QWidget& widget, const QPoint& point)
{
    return widget.grab().toImage().pixelColor(point);
}

// Left of the label, clear of the hairline even at the pressed scale.
QPoint fillPoint(const TamsoButton& button)
{
    // Scaling to 0.97 about the centre moves the left edge of a body 100 wide inwards by 1.5,
    // which still leaves this point inside the fill.
    return QPoint(int(button.bodyRect().left()) + 5, int(button.bodyRect().center().y()));
}

// Allows two levels per channel for rounding in the blends: 200 against 202 passes, 200 against
// 203 does not. Alpha is not compared.
bool near(const QColor& actual, const QColor& expected)
{
    return qAbs(actual.red() - expected.red()) <= 2 && qAbs(actual.green() - expected.green()) <= 2
           && qAbs(actual.blue() - expected.blue()) <= 2;
}

} // namespace

class TestTamsoButton : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots, because the size and baseline tests measure text in the
    // design fonts.
    void initTestCase() { FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR)); }

    void reactsToHoverPressAndEnabled_data()
    {
        QTest::addColumn<TamsoButtonStyle>("style");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<bool>("press");
        QTest::addColumn<bool>("enabled");
        // The outline style gets its chevron here so that the variant with more to draw goes
        // through the state checks as well.
        const QList<std::pair<const char*, TamsoButtonStyle>> styles {
            {"solid", TamsoSolidButtonStyle {}},
            {"outline", TamsoOutlineButtonStyle {.chevron = true}},
            {"quiet", TamsoQuietButtonStyle {}},
            {"danger", TamsoDangerButtonStyle {}},
        };
        // Four styles times hover, press and enabled give 32 rows, with names such as "outline
        // hovered disabled". The values must be streamed in the order in which the columns were
        // added.
        for (const auto& [name, style] : styles) {
            for (const bool hover : {false, true}) {
                for (const bool press : {false, true}) {
                    for (const bool enabled : {true, false}) {
                        QTest::addRow("%s%s%s%s", name, hover ? " hovered" : "", press ? " pressed" : "",
                                      enabled ? "" : " disabled")
                            << style << hover << press << enabled;
                    }
                }
            }
        }
    }

    void reactsToHoverPressAndEnabled()
    {
        QFETCH(TamsoButtonStyle, style);
        QFETCH(bool, hover);
        QFETCH(bool, press);
        QFETCH(bool, enabled);
        const bool danger = std::holds_alternative<TamsoDangerButtonStyle>(style);

        VirtualClock clock;
        TamsoButton button(title, style, clock, clock);
        button.resize(button.sizeHint());
        // Set before any pointer event, so a disabled row receives its enter and press while
        // already disabled.
        button.setEnabled(enabled);
        if (hover)
            ControlEvents::enter(button);
        if (press)
            ControlEvents::press(button, button.bodyRect().center());
        // The motions last 150 ms, so the values below can be compared with their end points
        // exactly.
        clock.advance(150ms);

        // A disabled button cannot be pressed; only the danger style shows hover while disabled.
        const bool shownPress = press && enabled;
        const bool shownHover = hover && (enabled || danger);
        QCOMPARE(button.isDown(), shownPress);
        QCOMPARE(button.effectivePress(), shownPress);
        QCOMPARE(button.effectiveHover(), shownHover);
        // For the row "danger hovered pressed disabled" this expects scale 1, then hover amount 1
        // and opacity 1, since danger neither dims nor loses its hover when disabled.
        QCOMPARE(button.scale(), shownPress ? TamsoButton::pressedScale : 1.0);
        QCOMPARE(button.hoverAmount(), shownHover ? 1.0 : 0.0);
        QCOMPARE(button.opacity(), enabled || danger ? 1.0 : TamsoButton::disabledOpacity);
        clock.advance(10ms); // the next frame sees the motion has ended
        // A button at rest must leave no callback scheduled on the clock.
        QCOMPARE(clock.pendingCount(), 0);

        // Released, the same look enabled and unhovered differs exactly where
        // the state should show (the scale would move the grain under the point).
        ControlEvents::release(button, button.bodyRect().center());
        // 150 ms for the scale to return, plus the frame that ends the motion.
        clock.advance(160ms);
        TamsoButton plain(title, style, clock, clock);
        // Taking the same size makes fillPoint land on the same spot in both buttons.
        plain.resize(button.size());
        // A quiet button has no fill to dim until it is hovered.
        const bool hasFill = !std::holds_alternative<TamsoQuietButtonStyle>(style) || shownHover;
        // A disabled solid button differs by its dimming and a hovered quiet one by its fill. A
        // disabled quiet button shows no hover, so it has no fill and must match the plain one.
        const bool looksDifferent = shownHover || (!(enabled || danger) && hasFill);
        QCOMPARE(pixel(button, fillPoint(button)) != pixel(plain, fillPoint(plain)), looksDifferent);
    }

    void pressScalesWithAnEaseOut()
    {
        VirtualClock clock;
        TamsoButton button(title, TamsoSolidButtonStyle {}, clock, clock);
        button.resize(button.sizeHint());
        ControlEvents::press(button, button.bodyRect().center());
        // Half the motion's time. The expected scale is 1 - 0.03 * 0.6846 = 0.97946, while a
        // linear motion would be at 0.985, far outside the tolerance of 1e-4.
        clock.advance(75ms);
        // The ease-out (0, 0, 0.58, 1) covers 0.6846 of the way at half its time.
        QVERIFY(qAbs(button.scale() - (1 - 0.03 * 0.6846)) < 1e-4);
        ControlEvents::release(button, button.bodyRect().center());
        clock.advance(150ms);
        QCOMPARE(button.scale(), 1.0);
    }

    // Compares a disabled button that received pointer events with one that received none.
    void disabledSolidShowsNeitherHoverColourNorPress()
    {
        VirtualClock clock;
        TamsoButton disabled(title, TamsoSolidButtonStyle {}, clock, clock);
        TamsoButton hoveredDisabled(title, TamsoSolidButtonStyle {}, clock, clock);
        TamsoButton enabled(title, TamsoSolidButtonStyle {}, clock, clock);
        for (TamsoButton* button : {&disabled, &hoveredDisabled, &enabled})
            button->resize(button->sizeHint());
        disabled.setEnabled(false);
        hoveredDisabled.setEnabled(false);
        ControlEvents::enter(hoveredDisabled);
        ControlEvents::press(hoveredDisabled, hoveredDisabled.bodyRect().center());
        // Gives a wrongly started motion time to show. Without it, a button that did react could
        // still look unchanged.
        clock.advance(150ms);
        QCOMPARE(pixel(hoveredDisabled, fillPoint(hoveredDisabled)), pixel(disabled, fillPoint(disabled)));
        // Shows that the sampled point does reveal the disabled look, so the equality above is not
        // met by three identical buttons.
        QVERIFY(pixel(disabled, fillPoint(disabled)) != pixel(enabled, fillPoint(enabled)));
    }

    // Fading the surface and the hairline separately would let the window show through differently
    // under the hairline. With a hairline of alpha 0.2, the window's share at the edge is 0.4 when
    // faded as one layer, but 0.352 when each is faded alone.
    void disabledOutlineFadesAsOneLayer()
    {
        VirtualClock clock;
        TamsoButton button(title, TamsoOutlineButtonStyle {}, clock, clock);
        button.resize(button.sizeHint());
        button.setEnabled(false);
        const QImage image = button.grab().toImage();
        const QColor window = button.palette().color(QPalette::Window);
        // Surface at 0.6 over the window; the hairline over the surface, not over the window.
        QVERIFY(near(image.pixelColor(fillPoint(button)), ColourBlending::over(window, TamsoPalette::surface(), 0.6)));
        // The order matters: the translucent hairline is first blended onto the opaque surface,
        // and only the result is faded over the window.
        const QColor hairlineOnSurface = ColourBlending::over(TamsoPalette::surface(), TamsoPalette::alpha20());
        // An outline button keeps no room for a shadow, so column 0 is the body's own edge.
        QVERIFY(near(image.pixelColor(0, int(button.bodyRect().center().y())),
                     ColourBlending::over(window, hairlineOnSurface, 0.6)));
    }

    void disabledDangerKeepsItsHoverFill()
    {
        VirtualClock clock;
        TamsoButton disabled(title, TamsoDangerButtonStyle {}, clock, clock);
        TamsoButton enabled(title, TamsoDangerButtonStyle {}, clock, clock);
        for (TamsoButton* button : {&disabled, &enabled}) {
            button->resize(button->sizeHint());
            ControlEvents::enter(*button);
        }
        // Disabled after the pointer has entered, unlike in the state table, so this covers a
        // hover that is already showing.
        disabled.setEnabled(false);
        const QColor window = enabled.palette().color(QPalette::Window);
        // The clock has not been advanced, so the wash is expected at its full 0.06 straight after
        // the pointer enters.
        QVERIFY(near(pixel(enabled, fillPoint(enabled)), ColourBlending::over(window, TamsoPalette::crimson(), 0.06)));
        QCOMPARE(pixel(disabled, fillPoint(disabled)), pixel(enabled, fillPoint(enabled)));
    }

    // One height below 38 and one above it. Both rows expect a body of exactly 38, so the given
    // height does not decide the size of a large solid button.
    void largeSolidIsAtLeast38High_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::newRow("lower") << 20.0;
        QTest::newRow("higher") << 50.0;
    }

    void largeSolidIsAtLeast38High()
    {
        QFETCH(qreal, height);
        VirtualClock clock;
        TamsoButton button(title, TamsoSolidButtonStyle {.fullWidth = true, .height = height, .large = true}, clock,
                           clock);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        // Without margins, a full-width button must take all 300 points of the window.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&button);
        window.resize(300, 100);
        window.show(); // the layout places its widgets once shown
        QCOMPARE(button.bodyRect().height(), 38.0);
        QCOMPARE(button.width(), 300);
        // The layout made the button a child of the window, which deletes its children. The button
        // lives on the stack, so it must be detached before the window is destroyed.
        layout->removeWidget(&button);
        button.setParent(nullptr);
    }

    void largeLabelIsDrawnAtThirteenAndAHalf()
    {
        VirtualClock clock;
        TamsoButton button(title, TamsoSolidButtonStyle {.large = true}, clock, clock);
        // Qt draws 13.5 at 14 pixels; the label is scaled back to its exact size.
        const qreal exact = QFontMetricsF(TamsoType::sans(27)).horizontalAdvance(title) / 2;
        // Makes sure the two sizes are more than 1 apart; otherwise the tolerance below could not
        // tell a label laid out at 14 from one at 13.5.
        QVERIFY(QFontMetricsF(TamsoType::sans(14)).horizontalAdvance(title) - exact > 1);
        const int shadowSides = 2;
        // Label, padding of 20 on each side, and 2 in total for the shadow.
        QVERIFY2(qAbs(button.sizeHint().width() - (exact + 2 * 20 + shadowSides)) <= 1,
                 qPrintable(QString::number(button.sizeHint().width())));
    }

    void outlineSpacesOnlyAChevron()
    {
        VirtualClock clock;
        TamsoButton plain(title, TamsoOutlineButtonStyle {}, clock, clock);
        TamsoButton withChevron(title, TamsoOutlineButtonStyle {.chevron = true}, clock, clock);
        const qreal label = QFontMetricsF(TamsoType::sans(12)).horizontalAdvance(title);
        // The sum is rounded up once, at the end. A label 50.3 wide gives 83 without the chevron
        // and 103 with it.
        QCOMPARE(plain.sizeHint().width(), qCeil(label + 2 * 16));
        QCOMPARE(withChevron.sizeHint().width(), qCeil(label + 2 * 16 + 12 + 8));
    }

    void solidShadowFitsInside()
    {
        VirtualClock clock;
        TamsoButton button(title, TamsoSolidButtonStyle {}, clock, clock);
        button.resize(button.sizeHint());
        // Paints through the free function instead of the widget, so the widget's own clipping
        // cannot hide paint that falls outside it.
        const QRect painted = paintedBounds(button.size(), [&button](QPainter& painter) {
            paintTamsoButton(painter, button.bodyRect(), button.buttonStyle(), title, title, 0);
        });
        QVERIFY(button.rect().contains(painted));

        // Below the body the shadow fades out; above it, where none falls, nothing is drawn.
        QImage own(button.size(), QImage::Format_ARGB32_Premultiplied);
        own.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so the alpha read below comes from
        // the button's own paint.
        button.render(&own, QPoint(), QRegion(), QWidget::DrawChildren);
        const int x = int(button.bodyRect().center().x());
        // For a QRectF, bottom() is top plus height. A body from 0 to 30 gives row 30, the first
        // one below it.
        const int below = int(button.bodyRect().bottom());
        QVERIFY(qAlpha(own.pixel(x, below)) > 0);
        QVERIFY(qAlpha(own.pixel(x, below + 1)) < qAlpha(own.pixel(x, below)));
        QCOMPARE(qAlpha(own.pixel(0, int(button.bodyRect().top()))), 0);
    }

    void titlesShareABaselineInACentredRow_data()
    {
        QTest::addColumn<TamsoButtonStyle>("other");
        // Each alternative is wrapped in TamsoButtonStyle because the streamed type must match the
        // column's type.
        QTest::newRow("outline with a chevron, as high")
            << TamsoButtonStyle {TamsoOutlineButtonStyle {.chevron = true, .height = 30}};
        QTest::newRow("outline, higher") << TamsoButtonStyle {TamsoOutlineButtonStyle {}};
        QTest::newRow("quiet") << TamsoButtonStyle {TamsoQuietButtonStyle {}};
        QTest::newRow("danger") << TamsoButtonStyle {TamsoDangerButtonStyle {}};
    }

    // A solid button beside another, both centred in one row: the room for the solid
    // one's shadow must not lift its title above the other's.
    void titlesShareABaselineInACentredRow()
    {
        QFETCH(TamsoButtonStyle, other);
        // Declared before the window, which owns both buttons, so they are destroyed before the
        // clock they use.
        VirtualClock clock;
        QWidget window;
        window.setAutoFillBackground(true);
        // A white ground keeps the styles without a solid fill light, so that only their title
        // counts as dark ink.
        window.setPalette(QPalette(Qt::white));
        auto* row = new QHBoxLayout(&window);
        auto* solid = new TamsoButton(u"Save"_s, TamsoSolidButtonStyle {.height = 30}, clock, clock);
        auto* second = new TamsoButton(u"Save"_s, other, clock, clock);
        row->addWidget(solid, 0, Qt::AlignVCenter);
        row->addWidget(second, 0, Qt::AlignVCenter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QPointF solidCentre = solid->mapTo(&window, solid->bodyRect().center());
        const QPointF secondCentre = second->mapTo(&window, second->bodyRect().center());
        QCOMPARE(solidCentre.y(), secondCentre.y());

        // The lowest row of each title's ink ("Save" has no descender): white on forest,
        // dark on the other.
        const QImage image = window.grab().toImage();
        const qreal scale = image.devicePixelRatio();
        // Returns the last image row holding ink, or -1 if there is none.
        const auto lowestInk = [&](const TamsoButton& button, auto isInk) {
            const QRectF body(button.mapTo(&window, button.bodyRect().topLeft()), button.bodyRect().size());
            // The right half of the body holds only the label, clear of a chevron.
            int lowest = -1;
            // Stays 2 points inside the body to skip its edge. A body from 10 to 40 at scale 2 is
            // scanned from row 24 to row 75.
            for (int y = qCeil((body.top() + 2) * scale); y < qFloor((body.bottom() - 2) * scale); ++y) {
                for (int x = qCeil(body.center().x() * scale); x < qFloor((body.right() - 2) * scale); ++x) {
                    if (isInk(image.pixelColor(x, y)))
                        lowest = y;
                }
            }
            return lowest;
        };
        const int solidBaseline = lowestInk(*solid, [](const QColor& colour) { return colour.lightness() > 200; });
        const int secondBaseline = lowestInk(*second, [](const QColor& colour) { return colour.lightness() < 150; });
        // If no ink were found, both results would be -1 and the comparison below would pass for
        // nothing.
        QVERIFY(solidBaseline > 0);
        QCOMPARE(solidBaseline, secondBaseline);
    }

    void assistiveToolsReadTheTitle()
    {
        VirtualClock clock;
        // A fixed seed makes the scramble the same on every run.
        QRandomGenerator random(3);
        TamsoScrambleButton button(title, TamsoScrambleButton::Style::Outline, clock, clock, random);
        ControlEvents::enter(button);
        // The name must be read while the label is scrambled; at rest, the check would prove
        // little.
        QVERIFY(button.isScrambling());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), title);
        // The scrambling label inside is the button's own drawing, not a second text.
        for (int index = 0; index < accessible->childCount(); ++index) {
            QVERIFY(accessible->child(index)->state().invisible);
            QVERIFY(accessible->child(index)->text(QAccessible::Name).isEmpty());
        }
    }
};

TAMSO_TEST_MAIN(TestTamsoButton)
#include "TestTamsoButton.moc"
