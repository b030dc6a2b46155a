/*
 * Paints PixelAssembleSurface onto transparent images and reads pixels back. Apart from the
 * threshold table, the tests start from panelSurface(), change a field where needed and judge the
 * painted result by its alpha or colour. The expected values follow from one relation: a cell
 * starts to fade in at 0.88 × threshold / 10000 and is opaque 0.09 of progress later. The
 * thresholds pinned here belong to the same three cells the fade tests sample.
 */
#include "TestMain.h"
#include "design/PixelAssembleSurface.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

const QColor cellColour(200, 120, 40);

// The default size is no multiple of 14, so the last column and row are cut off by the canvas and
// get covered too.
QImage render(const PixelAssembleSurface& surface, QSize size = QSize(390, 216))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    surface.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

PixelAssembleSurface panelSurface(double progress)
{
    // The 14 has to match the cell size written into cellAlpha(), or its samples miss the cell
    // middles.
    return PixelAssembleSurface {progress, 14, cellColour, 0.09, 0.88};
}

bool isEmpty(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// Alpha in the middle of a cell, away from antialiased edges.
int cellAlpha(const QImage& image, int column, int row)
{
    return qAlpha(image.pixel(column * 14 + 7, row * 14 + 7));
}

} // namespace

class TestPixelAssembleSurface : public QObject
{
    Q_OBJECT

private slots:
    void thresholds_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("expected");
        // The finaliser's first three steps worked out by hand, modulo 10000.
        QTest::newRow("origin") << 0 << 0 << 0;
        QTest::newRow("second column") << 1 << 0 << 9137;
        QTest::newRow("second row") << 0 << 1 << 4784;
    }

    void thresholds()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(int, expected);
        QCOMPARE(int(PixelAssembleSurface::threshold(column, row)), expected);
    }

    void nothingIsDrawnAtTheStart()
    {
        // The origin cell has threshold 0, so the ramp alone would give it 0.001 / 0.09 × 255,
        // about 3; the image must be blank all the same.
        QVERIFY(isEmpty(render(panelSurface(0.001))));
        QVERIFY(isEmpty(render(panelSurface(0))));
    }

    void everyCellIsOpaqueAtTheEnd_data()
    {
        QTest::addColumn<double>("progress");
        // 0.97 is 0.88 + 0.09, by when even the highest threshold, 9999, has finished its ramp.
        QTest::newRow("0.97") << 0.97;
        QTest::newRow("1") << 1.0;
    }

    void everyCellIsOpaqueAtTheEnd()
    {
        QFETCH(double, progress);
        const QImage image = render(panelSurface(progress));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // rgb() carries full alpha, so this demands opacity as well as the colour.
                if (image.pixel(x, y) != cellColour.rgb())
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is not the cell colour").arg(x).arg(y)));
            }
        }
    }

    void cellsFadeInFromTheirThresholds()
    {
        const QImage image = render(panelSurface(0.5));
        QCOMPARE(cellAlpha(image, 0, 0), 255);
        QCOMPARE(cellAlpha(image, 1, 0), 0);
        // (0.5 − 0.88 × 0.4784) / 0.09 of the way in.
        QVERIFY(std::abs(cellAlpha(image, 0, 1) - 0.8779 * 255) <= 1.5);
    }

    void zeroRampIsAStep()
    {
        PixelAssembleSurface surface = panelSurface(0.5);
        // Without a ramp a cell is either clear or opaque. The sampled cells start at 0, 0.421 and
        // 0.804, so progress 0.5 has passed the first two.
        surface.ramp = 0;
        const QImage image = render(surface);
        QCOMPARE(cellAlpha(image, 0, 0), 255);
        QCOMPARE(cellAlpha(image, 0, 1), 255);
        QCOMPARE(cellAlpha(image, 1, 0), 0);
    }

    void cellsStartAtTheCanvasOrigin()
    {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Two by two cells fill x 10 to 37 and y 20 to 47.
        panelSurface(1).paint(painter, QRectF(10, 20, 28, 28));
        painter.end();
        QCOMPARE(qAlpha(image.pixel(9, 30)), 0);
        QCOMPARE(qAlpha(image.pixel(30, 19)), 0);
        QCOMPARE(image.pixel(10, 20), cellColour.rgb());
        QCOMPARE(image.pixel(37, 47), cellColour.rgb());
        QCOMPARE(qAlpha(image.pixel(38, 48)), 0);
    }

    void unusableCellsDrawNothing_data()
    {
        QTest::addColumn<double>("cell");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -14.0;
        // NaN and infinity both get past a plain check for cell <= 0.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }

    void unusableCellsDrawNothing()
    {
        QFETCH(double, cell);
        PixelAssembleSurface surface = panelSurface(1);
        surface.cell = cell;
        QVERIFY(isEmpty(render(surface)));
    }
};

TAMSO_TEST_GUILESS_MAIN(TestPixelAssembleSurface)
#include "TestPixelAssembleSurface.moc"
