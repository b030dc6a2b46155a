#include "ControlEvents.h"
#include "design/TamsoPalette.h"
#include "design/TamsoSegmentedControl.h"
#include "design/TamsoType.h"
#include "platform/fake/VirtualClock.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QList<TamsoSegmentedControl::Option> periods {{7, u"Week"_s}, {30, u"Month"_s}, {365, u"Year"_s}};

struct Fixture
{
    explicit Fixture(const QVariant& selection, const QList<TamsoSegmentedControl::Option>& options = periods)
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
    void isAsWideAsItsLabels()
    {
        Fixture fixture(30);
        const qreal week = QFontMetricsF(TamsoType::sans(13)).horizontalAdvance(u"Week"_s);
        const qreal month = QFontMetricsF(TamsoType::sans(13, QFont::Medium)).horizontalAdvance(u"Month"_s);
        const qreal year = QFontMetricsF(TamsoType::sans(13)).horizontalAdvance(u"Year"_s);
        QCOMPARE(fixture.control.sizeHint(), QSize(qCeil(week + month + year + 3 * 20 + 2 * 2 + 4), 36));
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

    void aTapOnlyAsks()
    {
        QFETCH(int, tapped);
        Fixture fixture(30);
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
        Fixture fixture(30);
        connect(&fixture.control, &TamsoSegmentedControl::selectionRequested, &fixture.control,
                &TamsoSegmentedControl::setSelection);
        const QRectF pill = fixture.control.pillRect();
        ControlEvents::click(fixture.control, pill.center());
        QVERIFY(!fixture.control.isPillMoving());
        QCOMPARE(fixture.control.pillRect(), pill);
    }

    void thePillGlidesToTheNewSelection()
    {
        Fixture fixture(7);
        connect(&fixture.control, &TamsoSegmentedControl::selectionRequested, &fixture.control,
                &TamsoSegmentedControl::setSelection);
        const QRectF from = fixture.control.pillRect();
        ControlEvents::click(fixture.control, fixture.control.segmentRects().at(2).center());
        fixture.clock.advance(100ms);
        const QRectF to = fixture.control.segmentRects().at(2);
        QVERIFY(fixture.control.pillRect().left() > from.left());
        QVERIFY(fixture.control.pillRect().left() < to.left());
        fixture.clock.advance(2000ms);
        QCOMPARE(fixture.control.pillRect(), to);
        QCOMPARE(fixture.clock.pendingCount(), 0);
    }

    void aPressedLabelShrinks()
    {
        Fixture fixture(7);
        const QPointF segment = fixture.control.segmentRects().at(1).center();
        ControlEvents::press(fixture.control, segment);
        fixture.clock.advance(1000ms);
        QCOMPARE(fixture.control.labelScale(1), TamsoSegmentedControl::pressedLabelScale);
        QCOMPARE(fixture.control.labelScale(0), 1.0);
        ControlEvents::release(fixture.control, segment);
        fixture.clock.advance(1000ms);
        QCOMPARE(fixture.control.labelScale(1), 1.0);
    }

    void withoutOptionsItDrawsOnlyTheTrack()
    {
        Fixture fixture(7, {});
        QCOMPARE(fixture.control.sizeHint(), QSize(4, 36));
        QVERIFY(!fixture.control.hasPill());
        fixture.control.resize(40, 36);
        QCOMPARE(fixture.control.grab().toImage().pixelColor(20, 18), QColor(TamsoPalette::tabTrack().rgb()));
    }

    void anUnmatchedSelectionShowsNoPill()
    {
        Fixture fixture(12);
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
};

QTEST_MAIN(TestTamsoSegmentedControl)
#include "TestTamsoSegmentedControl.moc"
