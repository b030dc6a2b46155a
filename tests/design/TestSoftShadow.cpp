/*
 * Paints SoftShadow under a fixed rectangle on a transparent canvas and measures how its alpha
 * falls off. The canvas leaves 20 units or more around the shape, enough for the widest blur and
 * offset used, so a shadow is not cut off before it is measured. Profiles are read in device
 * pixels, while shape, radius and offset are logical, hence the scaling by the ratio. The margins
 * from reach() are checked separately as plain arithmetic.
 */
#include "TestMain.h"
#include "design/SoftShadow.h"

#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

const QRectF shape(20, 20, 60, 30);
const QSize canvasSize(100, 80);

QImage paintedShadow(qreal radius, const QPointF& offset, qreal ratio, const QColor& colour = Qt::black)
{
    QImage canvas(canvasSize * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that the shape can be given in logical units at either
    // density.
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    SoftShadow::paint(painter, shape, 0, colour, radius, offset);
    return canvas;
}

} // namespace

class TestSoftShadow : public QObject
{
    Q_OBJECT

private slots:
    void fallsOffSmoothlyToItsReach_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("wide") << 8.0 << QPointF(0, 0) << 1.0;
        QTest::newRow("wide, moved down") << 8.0 << QPointF(0, 3) << 1.0;
        QTest::newRow("the pill's") << 1.5 << QPointF(0, 1) << 1.0;
        QTest::newRow("the pill's on a double-density screen") << 1.5 << QPointF(0, 1) << 2.0;
        QTest::newRow("the solid button's") << 1.0 << QPointF(0, 1) << 1.0;
    }

    void fallsOffSmoothlyToItsReach()
    {
        QFETCH(qreal, radius);
        QFETCH(QPointF, offset);
        QFETCH(qreal, ratio);
        const QImage canvas = paintedShadow(radius, offset, ratio);
        // Down the middle column, in device pixels, from the moved shape's lower edge.
        const int x = int(shape.center().x() * ratio);
        // For the pill's shadow the edge is 50 + 1 = 51, or row 102 at double density, where its
        // radius of 1.5 spans 3 rows.
        const int edge = int(std::lround((shape.bottom() + offset.y()) * ratio));
        const qreal reach = radius * ratio;
        const auto alphaAt = [&](int row) {
            return qAlpha(canvas.pixel(x, row));
        };

        QCOMPARE(alphaAt(edge - int(std::ceil(reach)) - 1), 255);
        // A Gaussian edge: what the last row inside keeps, the first row outside gets.
        QVERIFY2(qAbs(alphaAt(edge - 1) + alphaAt(edge) - 255) <= 3,
                 qPrintable(QStringLiteral("%1 + %2").arg(alphaAt(edge - 1)).arg(alphaAt(edge))));
        QVERIFY(alphaAt(edge) > 0);
        // Never steeper than the Gaussian's steepest slope, never rising outwards.
        const double steepest = 255 / (reach / 2 * std::sqrt(2 * M_PI)) + 2;
        // Stops one row early because each step also reads the row below.
        for (int row = edge - int(std::ceil(reach)) - 1; row < canvas.height() - 1; ++row) {
            QVERIFY(alphaAt(row + 1) <= alphaAt(row));
            QVERIFY2(alphaAt(row) - alphaAt(row + 1) <= steepest, qPrintable(QString::number(row)));
        }
        // Nothing beyond its reach, on any side.
        const QRectF reached = shape.translated(offset).marginsAdded(QMarginsF(radius, radius, radius, radius));
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                // Pixel centres are tested, converted back to logical units. contains() counts the
                // border as inside: with a bottom at 52.5, row 52 at density 1 may still hold some
                // shadow.
                if (!reached.contains(QPointF(x + 0.5, y + 0.5) / ratio))
                    QVERIFY2(qAlpha(canvas.pixel(x, y)) == 0, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            }
        }
    }

    void keepsItsColourAndOpacity()
    {
        // Same size, other colours: a kept image must not stand in for another.
        paintedShadow(4, QPointF(), 1);
        const QImage red = paintedShadow(4, QPointF(), 1, QColor(200, 0, 0, 128));
        const QRgb inside = red.pixel(int(shape.center().x()), int(shape.center().y()));
        QCOMPARE(qAlpha(inside), 128);
        // 200 × 128 / 255 is 100.4, and pixel() returns the stored value of this format unchanged.
        QCOMPARE(qRed(inside), 100); // premultiplied
        QCOMPARE(qGreen(inside), 0);
    }

    void reach_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QMarginsF>("expected");
        // Each side is the radius plus the offset towards that side: 1 - 1 = 0 at the top and 1 +
        // 1 = 2 at the bottom.
        QTest::newRow("the solid button's") << 1.0 << QPointF(0, 1) << QMarginsF(1, 0, 1, 2);
        QTest::newRow("the pill's") << 1.5 << QPointF(0, 1) << QMarginsF(1.5, 0.5, 1.5, 2.5);
        // The right side would come to 1 - 3 = -2 and is held at 0, while the left grows to 4.
        QTest::newRow("moved further than it blurs") << 1.0 << QPointF(-3, 0) << QMarginsF(4, 1, 0, 1);
        QTest::newRow("no radius") << 0.0 << QPointF() << QMarginsF();
    }

    void reach()
    {
        QFETCH(qreal, radius);
        QFETCH(QPointF, offset);
        QFETCH(QMarginsF, expected);
        QCOMPARE(SoftShadow::reach(radius, offset), expected);
    }
};

TAMSO_TEST_MAIN(TestSoftShadow)
#include "TestSoftShadow.moc"
