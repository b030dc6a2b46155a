/*
 * Checks the small labels and ornaments by their text, fonts, grabbed pixels and accessibility
 * state. Pixel tests take chosen points and ask whether each still shows the window colour or has
 * been drawn on. The ornaments share one table of factories, so the same accessibility rules run
 * against each of them in a window that is really shown.
 */
#include "TestMain.h"
#include "design/CornerPlus.h"
#include "design/TamsoChevron.h"
#include "design/TamsoEyebrow.h"
#include "design/TamsoMark.h"
#include "design/TamsoMesh.h"
#include "design/TamsoPalette.h"
#include "design/TamsoTag.h"

#include <QAccessible>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The match is exact, so even a faintly antialiased pixel counts as drawn.
bool isBackground(const QWidget& widget, const QColor& colour)
{
    return colour == widget.palette().color(QPalette::Window);
}

using WidgetMaker = std::function<QWidget*()>;

} // namespace

// Lets the table hold factories instead of widgets, so each row's widget is created inside the
// test and can be handed to that test's window.
Q_DECLARE_METATYPE(WidgetMaker)

class TestTamsoDecorations : public QObject
{
    Q_OBJECT

private slots:
    // The second row changes length: upper-casing turns "ß" into "SS", so "Straße 2" with 8
    // characters becomes "STRASSE 2" with 9.
    void labelsShowCapitals_data()
    {
        QTest::addColumn<QString>("given");
        QTest::newRow("lower") << u"beta"_s;
        QTest::newRow("mixed") << u"Straße 2"_s;
    }

    void labelsShowCapitals()
    {
        QFETCH(QString, given);
        TamsoTag tag(given, TamsoPalette::forest());
        TamsoEyebrow eyebrow(given, TamsoPalette::alpha56());
        QCOMPARE(tag.text(), given.toUpper());
        QCOMPARE(eyebrow.text(), given.toUpper());
        // Fonts keep tracking in 64ths of a point.
        QVERIFY(qAbs(tag.font().letterSpacing() - 0.4) < 1.0 / 64);
        QVERIFY(qAbs(eyebrow.font().letterSpacing() - 0.8) < 1.0 / 64);
        // The spacing type matters as well, since Qt would read the same number as a percentage
        // under the other type.
        QCOMPARE(tag.font().letterSpacingType(), QFont::AbsoluteSpacing);
        // Padding 6 by 3 around the text, none around the eyebrow.
        QCOMPARE(tag.contentsMargins(), QMargins(6, 3, 6, 3));
        QCOMPARE(eyebrow.contentsMargins(), QMargins());
    }

    void tagSitsOnAWashOfItsTint()
    {
        TamsoTag tag(u"new"_s, TamsoPalette::forest());
        tag.resize(tag.sizeHint());
        const QImage image = tag.grab().toImage();
        const QColor window = tag.palette().color(QPalette::Window);
        // Column 2 lies within the left padding of 6, so no letter can colour it. Column 0 is the
        // tag's edge.
        const QColor wash = image.pixelColor(2, tag.height() / 2);
        const QColor edge = image.pixelColor(0, tag.height() / 2);
        QVERIFY(wash != window);
        QVERIFY(edge != wash);
    }

    void chevronPassesItsThreePoints()
    {
        TamsoChevron chevron(24);
        QPalette colours = chevron.palette();
        // The stroke takes its colour from this role; black makes it stand out clearly from the
        // window colour.
        colours.setColor(QPalette::WindowText, Qt::black);
        chevron.setPalette(colours);
        QCOMPARE(chevron.sizeHint(), QSize(24, 24));
        // In a box of 24 the points come out in design units, with no scaling to account for.
        QCOMPARE(TamsoChevron::strokePoints(QRectF(0, 0, 24, 24)),
                 (QList<QPointF> {QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        chevron.resize(24, 24);
        const QImage image = chevron.grab().toImage();
        // The fourth point lies between two corners: the line from (9, 5) to (16, 12) passes
        // through (12, 8). It shows that the corners are joined.
        for (const QPoint point : {QPoint(9, 5), QPoint(16, 12), QPoint(9, 19), QPoint(12, 8)})
            QVERIFY2(!isBackground(chevron, image.pixelColor(point)),
                     qPrintable(u"%1,%2"_s.arg(point.x()).arg(point.y())));
        // Left of the shape, right of its tip, and in the opening between the arms, which would be
        // inked if the shape were filled or closed.
        for (const QPoint point : {QPoint(4, 12), QPoint(20, 12), QPoint(9, 12)})
            QVERIFY(isBackground(chevron, image.pixelColor(point)));
    }

    void cornerPlusIsTwoCentredBars()
    {
        CornerPlus plus;
        // An odd side gives a true middle: index 6 has six pixels on either side.
        QCOMPARE(plus.size(), QSize(13, 13));
        QVERIFY(plus.testAttribute(Qt::WA_TransparentForMouseEvents));
        const QImage image = plus.grab().toImage();
        // Building the colour from rgb() drops any alpha, so the bars must be opaque. Translucent
        // bars would also show a different colour where they cross at (6, 6).
        const QColor ink(TamsoPalette::plusInk().rgb());
        for (const QPoint point : {QPoint(0, 6), QPoint(12, 6), QPoint(6, 0), QPoint(6, 12), QPoint(6, 6)})
            QCOMPARE(image.pixelColor(point), ink);
        // The pixels on both sides of the horizontal bar's end must be empty, which limits that
        // bar to one pixel in thickness.
        for (const QPoint point : {QPoint(0, 5), QPoint(5, 0), QPoint(0, 7), QPoint(12, 12)})
            QVERIFY(isBackground(plus, image.pixelColor(point)));
    }

    void ornamentsAreHiddenFromAssistiveTools_data()
    {
        QTest::addColumn<WidgetMaker>("make");
        QTest::newRow("mesh") << WidgetMaker([] { return new TamsoMesh(TamsoMesh::Tone::sky, 0.5); });
        QTest::newRow("mark") << WidgetMaker([] { return new TamsoMark(40, QImage()); });
        QTest::newRow("chevron") << WidgetMaker([] { return new TamsoChevron(12); });
        QTest::newRow("corner plus") << WidgetMaker([] { return new CornerPlus; });
    }

    void ornamentsAreHiddenFromAssistiveTools()
    {
        QFETCH(WidgetMaker, make);
        QWidget window;
        QWidget* ornament = make();
        // Hands the ornament to the window, which deletes it at the end of the test.
        ornament->setParent(&window);
        // Qt offers a tooltip as the description when none is set, so without one the empty text
        // below would prove nothing.
        ornament->setToolTip(u"A tip"_s);
        window.show();
        // A hidden widget is reported as invisible anyway, so the ornament must be on screen for
        // the state check to mean something.
        QVERIFY(ornament->isVisible());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(ornament);
        QVERIFY(accessible);
        QVERIFY(accessible->state().invisible);
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Help})
            QVERIFY(accessible->text(kind).isEmpty());
        // With no action interface, assistive tools have nothing to press or focus here.
        QVERIFY(!accessible->actionInterface());
        QCOMPARE(accessible->childCount(), 0);
        // Still a child of its window, which stays readable.
        QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(&window);
        QVERIFY(!parent->state().invisible);
    }
};

TAMSO_TEST_MAIN(TestTamsoDecorations)
#include "TestTamsoDecorations.moc"
