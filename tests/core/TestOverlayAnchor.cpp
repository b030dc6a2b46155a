/*
 * Pins down where a panel of a given size sits for each of six screen anchors, and which anchor a
 * dropped panel settles on. The expected positions follow one rule: 18 pixels from the left, right
 * and bottom edges, 14 pixels above the top of the usable area, and centred on the whole screen.
 * The nearest anchor is then the one whose own position, for that size of panel, lies closest to
 * the drop point.
 */
#include "TestMain.h"
#include "core/OverlayAnchor.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ScreenGeometry)

class TestOverlayAnchor : public QObject
{
    Q_OBJECT

private slots:
    void rawValues_data();
    void rawValues();
    void unknownNamesGiveNoAnchor_data();
    void unknownNamesGiveNoAnchor();
    void origin_data();
    void origin();
    void nearest_data();
    void nearest();
};

namespace {

// 1920 × 1080 with a 27-pixel bar along the top.
const ScreenGeometry laptop {QRect(0, 0, 1920, 1080), QRect(0, 27, 1920, 1053)};

} // namespace

void TestOverlayAnchor::rawValues_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("rawValue");

    // The order of allCases decides ties when the panel settles, so it is part of the contract.
    const QStringList names {u"topLeft"_s,    u"topCenter"_s,    u"topRight"_s,
                             u"bottomLeft"_s, u"bottomCenter"_s, u"bottomRight"_s};
    // Row i expects the case at index i, so a change in the order of allCases() fails here.
    for (int i = 0; i < names.size(); ++i) {
        QTest::newRow(qPrintable(names[i])) << i << names[i];
    }
}

void TestOverlayAnchor::rawValues()
{
    QFETCH(int, index);
    QFETCH(QString, rawValue);

    const OverlayAnchor anchor = OverlayAnchor::allCases().at(index);
    QCOMPARE(anchor.rawValue(), rawValue);
    QCOMPARE(anchor.id(), rawValue);
    QCOMPARE(OverlayAnchor::fromRawValue(rawValue), anchor);
}

// Names are matched exactly: no trimming, no change of case, no partial match.
void TestOverlayAnchor::unknownNamesGiveNoAnchor_data()
{
    QTest::addColumn<QString>("rawValue");
    QTest::newRow("empty") << QString();
    QTest::newRow("other case") << u"TopCenter"_s;
    QTest::newRow("spaced") << u" topCenter"_s;
    QTest::newRow("other word") << u"center"_s;
}

void TestOverlayAnchor::unknownNamesGiveNoAnchor()
{
    QFETCH(QString, rawValue);
    QVERIFY(!OverlayAnchor::fromRawValue(rawValue));
}

void TestOverlayAnchor::origin_data()
{
    QTest::addColumn<ScreenGeometry>("screen");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<QPointF>("origin");

    // On the laptop screen this panel gets x = 18 on the left, (1920 - 390) / 2 = 765 in the
    // centre and 1920 - 18 - 390 = 1512 on the right; y is 27 - 14 = 13 at the top and 1080 - 18 -
    // 216 = 846 at the bottom.
    const QSizeF full(390, 216);
    QTest::newRow("top left") << laptop << full << int(OverlayAnchor::TopLeft) << QPointF(18, 13);
    QTest::newRow("top centre") << laptop << full << int(OverlayAnchor::TopCenter) << QPointF(765, 13);
    QTest::newRow("top right") << laptop << full << int(OverlayAnchor::TopRight) << QPointF(1512, 13);
    QTest::newRow("bottom left") << laptop << full << int(OverlayAnchor::BottomLeft) << QPointF(18, 846);
    QTest::newRow("bottom centre") << laptop << full << int(OverlayAnchor::BottomCenter) << QPointF(765, 846);
    QTest::newRow("bottom right") << laptop << full << int(OverlayAnchor::BottomRight) << QPointF(1512, 846);
    // A taller panel grows upwards at a bottom anchor: 1080 - 18 - 260 = 802.
    QTest::newRow("full with offer") << laptop << QSizeF(390, 260) << int(OverlayAnchor::BottomRight)
                                     << QPointF(1512, 802);
    QTest::newRow("compact") << laptop << QSizeF(300, 104) << int(OverlayAnchor::TopCenter) << QPointF(810, 13);
    QTest::newRow("compact with offer, bottom")
        << laptop << QSizeF(300, 148) << int(OverlayAnchor::BottomLeft) << QPointF(18, 914);

    // A dock along the left edge moves the side anchors, never the centre.
    const ScreenGeometry leftDock {QRect(0, 0, 1920, 1080), QRect(70, 27, 1850, 1053)};
    // The left side moves to 70 + 18 = 88. Centring in the usable area would give 70 + (1850 -
    // 390) / 2 = 800 instead of 765.
    QTest::newRow("left dock, left") << leftDock << full << int(OverlayAnchor::TopLeft) << QPointF(88, 13);
    QTest::newRow("left dock, centre") << leftDock << full << int(OverlayAnchor::TopCenter) << QPointF(765, 13);
    QTest::newRow("left dock, right") << leftDock << full << int(OverlayAnchor::TopRight) << QPointF(1512, 13);

    const ScreenGeometry second {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};
    // With no bar the usable area starts at 0 and the panel at -14. x includes the offset of the
    // screen: 1920 + 18 = 1938.
    QTest::newRow("second screen, left") << second << full << int(OverlayAnchor::TopLeft) << QPointF(1938, -14);
    QTest::newRow("second screen, centre") << second << full << int(OverlayAnchor::TopCenter) << QPointF(2365, -14);
    QTest::newRow("second screen, bottom right")
        << second << full << int(OverlayAnchor::BottomRight) << QPointF(2792, 790);

    // (1365 - 390) / 2 = 487.5: the origin is not rounded to whole pixels.
    const ScreenGeometry odd {QRect(0, 0, 1365, 768), QRect(0, 0, 1365, 768)};
    QTest::newRow("odd width falls on a half pixel")
        << odd << full << int(OverlayAnchor::TopCenter) << QPointF(487.5, -14);
}

void TestOverlayAnchor::origin()
{
    QFETCH(ScreenGeometry, screen);
    QFETCH(QSizeF, size);
    QFETCH(int, anchor);
    QFETCH(QPointF, origin);
    QCOMPARE(OverlayAnchor(OverlayAnchor::Value(anchor)).origin(size, screen), origin);
}

void TestOverlayAnchor::nearest_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("anchor");

    const QSizeF full(390, 216);
    // Exactly halfway, the earlier anchor wins.
    QTest::newRow("halfway left and centre") << QPointF(391.5, 13) << full << u"topLeft"_s;
    // The middle between x = 18 and x = 765 is 391.5. A quarter pixel more leaves 373.75 to the
    // left anchor and 373.25 to the centre.
    QTest::newRow("just past halfway") << QPointF(391.75, 13) << full << u"topCenter"_s;
    QTest::newRow("halfway centre and right") << QPointF(1138.5, 13) << full << u"topCenter"_s;
    QTest::newRow("halfway top and bottom") << QPointF(18, 429.5) << full << u"topLeft"_s;
    // The middle of 13 and 846 is 429.5, so 430 is nearer to the bottom.
    QTest::newRow("just below halfway") << QPointF(18, 430) << full << u"bottomLeft"_s;
    QTest::newRow("dropped near the bottom right") << QPointF(1400, 700) << full << u"bottomRight"_s;
    QTest::newRow("off the screen above") << QPointF(760, -500) << full << u"topCenter"_s;
    // The positions compared are those for the panel's own size: 802 is the bottom for a height of
    // 260, and a panel 300 wide has its middle at (18 + 810) / 2 = 414.
    QTest::newRow("with offer, on its anchor") << QPointF(765, 802) << QSizeF(390, 260) << u"bottomCenter"_s;
    QTest::newRow("compact, halfway") << QPointF(414, 13) << QSizeF(300, 104) << u"topLeft"_s;
    QTest::newRow("compact with offer, lower half") << QPointF(810, 500) << QSizeF(300, 148) << u"bottomCenter"_s;
}

void TestOverlayAnchor::nearest()
{
    QFETCH(QPointF, point);
    QFETCH(QSizeF, size);
    QFETCH(QString, anchor);
    QCOMPARE(OverlayAnchor::nearest(point, size, laptop).rawValue(), anchor);
}

TAMSO_TEST_GUILESS_MAIN(TestOverlayAnchor)
#include "TestOverlayAnchor.moc"
