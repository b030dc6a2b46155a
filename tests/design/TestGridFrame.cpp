/*
 * Checks a frame widget that keeps a gutter around its content, draws a border on the content's
 * edge and can add a plus at each corner. The layout is tested through geometry, the drawing by
 * grabbing the widget into an image and reading single pixels.
 */
#include "ColourBlending.h"
#include "TestMain.h"
#include "design/GridFrame.h"
#include "design/TamsoPalette.h"

#include <QTest>

#include <cmath>

using namespace ColourBlending;

namespace {

// The point `dx` across and `dy` down from the image's corner `corner`,
// mirrored so that it counts inwards from any of the four corners.
QPoint outward(const QPoint& corner, const QSize& size, int dx, int dy)
{
    // In an image 120 wide, the top right corner (119, 0) with dx 1 and dy 6 gives (118, 6), the
    // mirror image of (1, 6).
    return QPoint(corner.x() == 0 ? dx : size.width() - 1 - dx, corner.y() == 0 ? dy : size.height() - 1 - dy);
}

} // namespace

class TestGridFrame : public QObject
{
    Q_OBJECT

private slots:
    void contentFillsTheCardInsideTheGutter()
    {
        auto* content = new QWidget;
        content->setMinimumSize(100, 40);
        GridFrame frame(true, content);
        QCOMPARE(frame.sizeHint(), QSize(100 + 2 * GridFrame::gutter, 40 + 2 * GridFrame::gutter));
        frame.resize(300, 80);
        frame.show();
        // The gutter of 7 comes off every side: 300 − 14 = 286 and 80 − 14 = 66.
        QCOMPARE(frame.frameRect(), QRect(7, 7, 286, 66));
        QCOMPARE(content->geometry(), frame.frameRect());

        auto* replacement = new QWidget;
        // QPointer turns null when its object is destroyed. No event loop runs before the check,
        // so setContent must delete the old content at once.
        QPointer<QWidget> old = content;
        frame.setContent(replacement);
        QVERIFY(old.isNull());
        QCOMPARE(frame.content(), replacement);
    }

    void cornersDrawPlusesHalfOutsideTheCard_data()
    {
        QTest::addColumn<bool>("corners");
        QTest::newRow("with corners") << true;
        QTest::newRow("without") << false;
    }

    void cornersDrawPlusesHalfOutsideTheCard()
    {
        QFETCH(bool, corners);
        // Content that paints its whole background does not hide border or pluses.
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette colours = content->palette();
        colours.setColor(QPalette::Window, TamsoPalette::surface());
        content->setPalette(colours);
        GridFrame frame(corners, content);
        frame.resize(120, 60);
        const QImage image = frame.grab().toImage();
        const QColor window = frame.palette().color(QPalette::Window);
        // Going through rgb() drops alpha and reduces the colour to eight bits a channel, the form
        // in which it is read back from the image.
        const QColor surface(TamsoPalette::surface().rgb());
        const QColor border(TamsoPalette::border().rgb());
        // A bar one point thick and centred on a pixel boundary covers half of each row it
        // touches, hence plus ink at half strength over the window.
        const QColor halfPlus = over(window, TamsoPalette::plusInk(), 0.5);

        QCOMPARE(image.pixelColor(60, 30), surface);
        // The border lies on the outermost pixels of the card: 7 at the top and left, 119 − 7 =
        // 112 at the right, 59 − 7 = 52 at the bottom.
        QCOMPARE(image.pixelColor(60, 7), border);
        QCOMPARE(image.pixelColor(7, 30), border);
        QCOMPARE(image.pixelColor(112, 30), border);
        QCOMPARE(image.pixelColor(60, 52), border);
        QCOMPARE(image.pixelColor(60, 6), window);
        for (const QPoint corner : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
            // The loop's 0 and 1 only choose a side; this turns them into the image's real corner
            // pixel, which outward then counts from.
            const QPoint origin(corner.x() ? image.width() - 1 : 0, corner.y() ? image.height() - 1 : 0);
            // The horizontal bar runs from 0.5 to 13.5 around the corner at 7,
            // one point high across the rows 6 and 7: half of row 6 outside.
            for (const QPoint point : {outward(origin, image.size(), 1, 6), outward(origin, image.size(), 4, 6),
                                       outward(origin, image.size(), 6, 1), outward(origin, image.size(), 6, 4)}) {
                const QColor colour = image.pixelColor(point);
                // Blending may round differently, so the pluses get a tolerance of 2; without
                // corners the window colour must be untouched.
                QVERIFY2(corners ? isNear(colour, halfPlus, 2) : colour == window,
                         qPrintable(QStringLiteral("%1,%2: %3").arg(point.x()).arg(point.y()).arg(colour.name())));
            }
            // Nothing beside the bars.
            QCOMPARE(image.pixelColor(outward(origin, image.size(), 4, 5)), window);
            QCOMPARE(image.pixelColor(outward(origin, image.size(), 3, 3)), window);
        }
    }
};

TAMSO_TEST_MAIN(TestGridFrame)
#include "TestGridFrame.moc"
