/*
 * Checks the two marks by what they paint and by what they tell assistive tools. The tick's single
 * pixels depend on antialiasing, so whiteArea() adds up their coverage and the sum is compared
 * with the area of the ideal stroke. The empty mark is sampled at its edges and inside, with
 * ColourBlending working out the blended colour to expect.
 */
#include "ColourBlending.h"
#include "TestMain.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoEmptyMark.h"
#include "design/TamsoPalette.h"

#include <QAccessible>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace ColourBlending;

namespace {

// How much of the square the white tick covers, in square points: each
// pixel's share of white over the tint.
qreal whiteArea(const QImage& image, const QColor& tint)
{
    // A pixel halfway between tint and white counts as half: with a tint green of 0.3, a green of
    // 0.65 gives 0.35 / 0.7 = 0.5. The tint's green must be below 1, or this divides by zero.
    qreal area = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            area += (image.pixelColor(x, y).greenF() - tint.greenF()) / (1 - tint.greenF());
    return area;
}

} // namespace

class TestTamsoMarks : public QObject
{
    Q_OBJECT

private slots:
    void checkMarkStrokesItsTick_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("lineWidth");
        // A width of 0.11 times the size gives 2.2 at 20 but only 1.1 at 10, which is below the
        // minimum.
        QTest::newRow("small: the minimum width") << 10.0 << 1.3;
        QTest::newRow("larger: a tenth and a bit") << 20.0 << 2.2;
    }

    void checkMarkStrokesItsTick()
    {
        QFETCH(qreal, size);
        QFETCH(qreal, lineWidth);
        const QColor tint = TamsoPalette::forest();
        TamsoCheckMark mark(size, tint);
        QCOMPARE(mark.sizeHint(), QSize(int(size), int(size)));
        mark.resize(mark.sizeHint());
        const QImage image = mark.grab().toImage();
        // The square is the tint where the tick is not.
        for (const QPointF corner : {QPointF(0, 0), QPointF(0.95, 0.05), QPointF(0.05, 0.95), QPointF(0.9, 0.9)})
            QCOMPARE(image.pixelColor(int(corner.x() * size), int(corner.y() * size)), tint);
        // Two legs, from (0.26, 0.52) down to (0.43, 0.69) and up to (0.75, 0.32),
        // with round caps: their length times the width plus a circle.
        const qreal length = size * (std::hypot(0.17, 0.17) + std::hypot(0.32, 0.37));
        // The two round ends together make one circle. At size 20 the legs are 14.59 long, so the
        // stroke covers 14.59 × 2.2 = 32.1 and the circle adds 3.8, or 35.9 in all. The small
        // overlap where the legs meet falls within the 7 % allowed.
        const qreal expected = length * lineWidth + std::numbers::pi * lineWidth * lineWidth / 4;
        const qreal painted = whiteArea(image, tint);
        QVERIFY2(std::abs(painted - expected) < 0.07 * expected,
                 qPrintable(QStringLiteral("%1 instead of %2").arg(painted).arg(expected)));
    }

    void emptyMarkIsAHairlineWithoutFill()
    {
        TamsoEmptyMark mark(16);
        TamsoCheckMark checked(16, TamsoPalette::forest());
        QCOMPARE(mark.sizeHint(), checked.sizeHint());
        mark.resize(mark.sizeHint());
        const QImage image = mark.grab().toImage();
        const QColor window = mark.palette().color(QPalette::Window);
        const QColor hairline = over(window, TamsoPalette::alpha20());
        // Columns and rows 0 and 15 are the outermost of 16. The inner points start at 1, which
        // holds the line to one pixel.
        for (const QPoint edge : {QPoint(0, 8), QPoint(15, 8), QPoint(8, 0), QPoint(8, 15)})
            QVERIFY(isNear(image.pixelColor(edge), hairline));
        for (const QPoint inside : {QPoint(1, 8), QPoint(8, 8), QPoint(14, 14)})
            QCOMPARE(image.pixelColor(inside), window);
    }

    void marksAreHiddenFromAssistiveTools()
    {
        QWidget window;
        auto* empty = new TamsoEmptyMark(12, &window);
        auto* checked = new TamsoCheckMark(12, TamsoPalette::forest(), &window);
        auto* plain = new QWidget(&window);
        // Widgets that are not shown also report themselves as invisible. Without show() the first
        // two checks would prove nothing, and the plain sibling confirms that the window really is
        // showing.
        window.show();
        QVERIFY(QAccessible::queryAccessibleInterface(empty)->state().invisible);
        QVERIFY(QAccessible::queryAccessibleInterface(checked)->state().invisible);
        QVERIFY(!QAccessible::queryAccessibleInterface(plain)->state().invisible);
    }
};

TAMSO_TEST_MAIN(TestTamsoMarks)
#include "TestTamsoMarks.moc"
