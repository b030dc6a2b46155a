/*
 * Drives a TamsoSegmentedControl through synthetic mouse events, its geometry getters, grabbed
 * pixels and its accessibility interface. Animation runs on a VirtualClock, so the pill and the
 * labels move as a test advances that clock, and a pending count of zero shows that the movement
 * has ended. A click or a press action makes the control emit selectionRequested with the option's
 * value; the selection changes when setSelection is called, which a test does itself or by
 * connecting the signal to it. Expected widths are measured with the bundled fonts, so these must
 * be registered before the first test.
 */
#include "ControlEvents.h"
#include "PaintedBounds.h"
#include "TestMain.h"
#include "design/FontRegistrar.h"
#include "design/TamsoPalette.h"
#include "design/TamsoSegmentedControl.h"
#include "design/TamsoType.h"
#include "platform/fake/VirtualClock.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// An option is a value paired with its label. Selections and requests carry the value, while
// rectangles and emphases go by index: 30 stands at index 1.
const QList<TamsoSegmentedControl::Option> periods {{7, u"Week"_s}, {30, u"Month"_s}, {365, u"Year"_s}};

qreal labelWidth(const QString& label, QFont::Weight weight)
{
    return QFontMetricsF(TamsoType::sans(13, weight)).horizontalAdvance(label);
}

// The order of the members matters: the control's constructor takes the clock, so the clock has to
// be built first, and in reverse order the control is destroyed while its clock still exists.
struct SegmentedFixture
{
    explicit SegmentedFixture(const QVariant& selection, const QList<TamsoSegmentedControl::Option>& options = periods)
        : control(options, selection, false, clock, clock)
    {
        control.resize(control.sizeHint());
    }

    VirtualClock clock;
    TamsoSegmentedControl control;
};

} // namespace

class TestTamsoSegmentedControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The real faces, whose medium weight is wider than the regular one.
        FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
    }

    void isAsWideAsItsLabels()
    {
        SegmentedFixture fixture(30);
        const qreal week = labelWidth(u"Week"_s, QFont::Normal);
        const qreal month = labelWidth(u"Month"_s, QFont::Medium);
        const qreal year = labelWidth(u"Year"_s, QFont::Normal);
        // The selected label is measured in Medium and the others in Normal. Three segments add 20
        // each, the two gaps between them add 2 each, and the last 4 fits an inset of 2 at both
        // ends: 60 + 4 + 4 = 68 on top of the text, rounded up to a whole pixel.
        QCOMPARE(fixture.control.sizeHint().width(), qCeil(week + month + year + 3 * 20 + 2 * 2 + 4));
        QCOMPARE(fixture.control.trackRect(), QRectF(0, 0, fixture.control.width(), 36));
        const QList<QRectF> segments = fixture.control.segmentRects();
        QCOMPARE(segments.size(), 3);
        QCOMPARE(segments.at(1).left() - segments.at(0).right(), 2.0);
        QCOMPARE(segments.at(0).height(), 32.0);
        QCOMPARE(fixture.control.pillRect(), segments.at(1));
    }

    void aTapOnlyAsks_data()
    {
        QTest::addColumn<int>("tapped");
        QTest::newRow("the selected segment") << 1;
        QTest::newRow("another segment") << 2;
    }

    // Nothing but the spy listens to the signal here, so the request goes unanswered. The clock
    // runs for a second to bring out any movement the click might have started, and the pill must
    // then still match the rectangle taken before the click.
    void aTapOnlyAsks()
    {
        QFETCH(int, tapped);
        SegmentedFixture fixture(30);
        const QRectF pill = fixture.control.pillRect();
        QSignalSpy requests(&fixture.control, &TamsoSegmentedControl::selectionRequested);
        ControlEvents::click(fixture.control, fixture.control.segmentRects().at(tapped).center());
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0), periods.at(tapped).first);
        fixture.clock.advance(1000ms);
        QCOMPARE(fixture.control.selection(), QVariant(30));
        QCOMPARE(fixture.control.pillRect(), pill);
    }

    void reselectingLeavesThePill()
    {
        SegmentedFixture fixture(30);
        // Plays a caller that accepts the request. Sender and receiver are the same object, so
        // setSelection runs inside the click, before the checks below.
        connect(&fixture.control, &TamsoSegmentedControl::selectionRequested, &fixture.control,
                &TamsoSegmentedControl::setSelection);
        const QRectF pill = fixture.control.pillRect();
        ControlEvents::click(fixture.control, pill.center());
        QVERIFY(!fixture.control.isPillMoving());
        QCOMPARE(fixture.control.pillRect(), pill);
    }

    void thePillGlidesToTheNewSelection()
    {
        SegmentedFixture fixture(7);
        connect(&fixture.control, &TamsoSegmentedControl::selectionRequested, &fixture.control,
                &TamsoSegmentedControl::setSelection);
        const QRectF from = fixture.control.pillRect();
        ControlEvents::click(fixture.control, fixture.control.segmentRects().at(2).center());
        fixture.clock.advance(100ms);
        // The target is read here and again at the end because it moves too: as the emphasis
        // shifts from Week to Year, the label widths change and with them the segments' positions.
        const QRectF to = fixture.control.segmentRects().at(2);
        QVERIFY(fixture.control.pillRect().left() > from.left());
        QVERIFY(fixture.control.pillRect().left() < to.left());
        fixture.clock.advance(2000ms);
        QCOMPARE(fixture.control.pillRect(), fixture.control.segmentRects().at(2));
        QCOMPARE(fixture.clock.pendingCount(), 0);
    }

    // The scale animates, hence the second on the clock after the press and again after the
    // release. Segment 0 is selected but not pressed, so its label must keep scale 1.
    void aPressedLabelShrinks()
    {
        SegmentedFixture fixture(7);
        const QPointF segment = fixture.control.segmentRects().at(1).center();
        ControlEvents::press(fixture.control, segment);
        fixture.clock.advance(1000ms);
        QCOMPARE(fixture.control.labelScale(1), TamsoSegmentedControl::pressedLabelScale);
        QCOMPARE(fixture.control.labelScale(0), 1.0);
        ControlEvents::release(fixture.control, segment);
        fixture.clock.advance(1000ms);
        QCOMPARE(fixture.control.labelScale(1), 1.0);
    }

    // With no segments, the width comes down to the 4 of the insets. That is too narrow to sample
    // well, so the control is widened to 40, and pixel (20, 18) lies in the middle of the 36-high
    // track.
    void withoutOptionsItDrawsOnlyTheTrack()
    {
        SegmentedFixture fixture(7, {});
        QCOMPARE(fixture.control.sizeHint().width(), 4);
        QCOMPARE(fixture.control.trackRect().height(), 36.0);
        QVERIFY(!fixture.control.hasPill());
        fixture.control.resize(40, fixture.control.sizeHint().height());
        // Rebuilding the palette colour from its QRgb gives plain 8-bit channels, which is what a
        // pixel read from the image holds; QColor's comparison also looks at finer internal
        // values.
        QCOMPARE(fixture.control.grab().toImage().pixelColor(20, 18), QColor(TamsoPalette::tabTrack().rgb()));
    }

    // 12 is the value of no option. Setting 7 afterwards places the pill without any advance of
    // the clock, since there is no earlier place to glide from.
    void anUnmatchedSelectionShowsNoPill()
    {
        SegmentedFixture fixture(12);
        QVERIFY(!fixture.control.hasPill());
        const QImage image = fixture.control.grab().toImage();
        const QRectF first = fixture.control.segmentRects().at(0);
        // Left of the label, where the pill would be.
        QCOMPARE(image.pixelColor(int(first.left()) + 3, int(first.center().y())),
                 QColor(TamsoPalette::tabTrack().rgb()));
        fixture.control.setSelection(7);
        QCOMPARE(fixture.control.pillRect(), fixture.control.segmentRects().at(0));
        QCOMPARE(fixture.control.grab().toImage().pixelColor(int(first.left()) + 3, int(first.center().y())),
                 QColor(TamsoPalette::surfaceRaised().rgb()));
    }

    void labelsChangeWeightWithThePill()
    {
        SegmentedFixture fixture(7);
        const qreal regularYear = labelWidth(u"Year"_s, QFont::Normal) + 20;
        const qreal mediumYear = labelWidth(u"Year"_s, QFont::Medium) + 20;
        // If both weights had the same width, the in-between width checked below could not exist.
        QVERIFY(mediumYear > regularYear);
        fixture.control.setSelection(365);
        // Choosing Year changes nothing yet: the emphases and the width hold their old values
        // until the clock moves.
        QCOMPARE(fixture.control.labelEmphasis(2), 0.0);
        QCOMPARE(fixture.control.labelEmphasis(0), 1.0);
        QCOMPARE(fixture.control.segmentRects().at(2).width(), regularYear);

        fixture.clock.advance(100ms);
        const qreal year = fixture.control.labelEmphasis(2);
        QVERIFY2(year > 0.2 && year < 0.9, qPrintable(QString::number(year)));
        // The two emphases are complementary: as Year gains, Week loses the same amount, so 0.4
        // for one means 0.6 for the other.
        QVERIFY(qAbs(fixture.control.labelEmphasis(0) - (1 - year)) < 1e-9);
        const qreal width = fixture.control.segmentRects().at(2).width();
        QVERIFY(width > regularYear && width < mediumYear);
        // The label is drawn at once in both weights, so its ink is there all along.
        const QImage image = fixture.control.grab().toImage();
        const QRectF segment = fixture.control.segmentRects().at(2);
        int ink = 0;
        for (int x = int(segment.left()); x < int(segment.right()); ++x)
            ink += qGray(image.pixel(x, int(segment.center().y()))) < 160 ? 1 : 0;
        QVERIFY(ink > 0);

        fixture.clock.advance(2000ms);
        QCOMPARE(fixture.control.labelEmphasis(2), 1.0);
        QCOMPARE(fixture.control.labelEmphasis(0), 0.0);
        QCOMPARE(fixture.control.segmentRects().at(2).width(), mediumYear);
        QCOMPARE(fixture.control.pillRect(), fixture.control.segmentRects().at(2));
        QCOMPARE(fixture.clock.pendingCount(), 0);
    }

    // A second choice made in mid-transition must start from what is on screen. The values taken
    // at 100 ms have to be the same right after setSelection(365), so nothing jumps; then Week and
    // Month both finish at 0 while Year reaches 1, which means three labels are changing at once.
    void aTurnMidwayGoesOnFromTheShownLook()
    {
        SegmentedFixture fixture(7);
        fixture.control.setSelection(30);
        fixture.clock.advance(100ms);
        const qreal month = fixture.control.labelEmphasis(1);
        const qreal week = fixture.control.labelEmphasis(0);
        const QRectF pill = fixture.control.pillRect();
        fixture.control.setSelection(365);
        QCOMPARE(fixture.control.labelEmphasis(1), month);
        QCOMPARE(fixture.control.labelEmphasis(0), week);
        QCOMPARE(fixture.control.pillRect(), pill);
        fixture.clock.advance(2000ms);
        QCOMPARE(fixture.control.labelEmphasis(0), 0.0);
        QCOMPARE(fixture.control.labelEmphasis(1), 0.0);
        QCOMPARE(fixture.control.labelEmphasis(2), 1.0);
    }

    void aSelectionFromNowhereShowsAtOnce()
    {
        SegmentedFixture fixture(12);
        QCOMPARE(fixture.control.labelEmphasis(0), 0.0);
        fixture.control.setSelection(7);
        QCOMPARE(fixture.control.labelEmphasis(0), 1.0);
        QVERIFY(!fixture.control.isPillMoving());
        QCOMPARE(fixture.clock.pendingCount(), 0);
    }

    void thePillShadowFitsInside()
    {
        SegmentedFixture fixture(7);
        const QRectF pill = fixture.control.pillRect();
        // The pill is painted by itself here, apart from the control, because a widget would clip
        // whatever falls outside it.
        const QRect painted =
            paintedBounds(fixture.control.size(), [&pill](QPainter& painter) { paintSegmentPill(painter, pill); });
        QVERIFY(fixture.control.rect().contains(painted));

        // On the control, the shadow shows below the pill and fades towards its
        // edge; beside a pill, where no shadow falls, the track stays plain.
        const QImage image = fixture.control.grab().toImage();
        const int x = int(pill.center().x());
        // QRectF's bottom is top plus height, so this is the first pixel row beneath a pill that
        // ends on a whole pixel. The comparison row ten above the centre is still inside the pill,
        // whose half height is 16.
        const int below = int(pill.bottom());
        const QRgb track = TamsoPalette::tabTrack().rgb();
        QVERIFY(image.pixel(x, below) != track);
        QVERIFY(qGray(image.pixel(x, below)) < qGray(image.pixel(x, int(pill.center().y()) - 10)));
        const QRectF next = fixture.control.segmentRects().at(1);
        QCOMPARE(image.pixel(int(next.left()) + 3, int(next.center().y())), track);
    }

    void segmentsAreTabsForAssistiveTools()
    {
        SegmentedFixture fixture(30);
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(&fixture.control);
        QVERIFY(control);
        QCOMPARE(control->role(), QAccessible::PageTabList);
        QCOMPARE(control->childCount(), periods.size());
        for (int index = 0; index < periods.size(); ++index) {
            QAccessibleInterface* segment = control->child(index);
            QVERIFY(segment && segment->isValid());
            QCOMPARE(segment->role(), QAccessible::PageTab);
            QCOMPARE(segment->text(QAccessible::Name), periods.at(index).second);
            QCOMPARE(segment->parent(), control);
            QCOMPARE(control->indexOfChild(segment), index);
            QVERIFY(segment->state().selectable);
            QCOMPARE(bool(segment->state().selected), index == 1);
        }
        fixture.control.setSelection(365);
        QVERIFY(!control->child(1)->state().selected);
        QVERIFY(control->child(2)->state().selected);
    }

    // The press action has the same effect as a click: it emits the option's value, 365 for index
    // 2, and leaves the selection alone. On a disabled control the action is no longer offered,
    // and calling it anyway through the interface already held must emit nothing, so the count
    // stays at 1.
    void pressingATabOnlyAsks()
    {
        SegmentedFixture fixture(30);
        QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(&fixture.control)->child(2);
        QAccessibleActionInterface* actions = segment->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), QStringList {QAccessibleActionInterface::pressAction()});
        QSignalSpy requests(&fixture.control, &TamsoSegmentedControl::selectionRequested);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0), QVariant(365));
        QVERIFY(!segment->state().selected);

        fixture.control.setEnabled(false);
        QVERIFY(segment->state().disabled);
        QVERIFY(actions->actionNames().isEmpty());
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(requests.count(), 1);
    }
};

TAMSO_TEST_MAIN(TestTamsoSegmentedControl)
#include "TestTamsoSegmentedControl.moc"
