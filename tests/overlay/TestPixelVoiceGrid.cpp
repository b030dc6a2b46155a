// The voice grid's cells as a pure function of level, layout, width and time.
#include "TestMain.h"
#include "overlay/PixelVoiceGrid.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <map>

class TestPixelVoiceGrid : public QObject
{
    Q_OBJECT

private slots:
    void litRows_data();
    void litRows();
    void brightnessByDistance_data();
    void brightnessByDistance();
    void colours();
    void gap_data();
    void gap();
    void paintsWhatItComputes();
};

namespace {

// Column → the rows lit in it.
std::map<int, QList<int>> litCells(double level, bool compact, double t)
{
    // A column without a lit cell gets no entry at all, which litRows() reads as an empty list.
    // Rows are kept in the order forEachCell() visits them, and the expected lists rely on that
    // order rising.
    std::map<int, QList<int>> lit;
    PixelVoiceGrid::forEachCell(level, compact, 300, t, [&](const PixelVoiceGrid::Cell& cell) {
        if (cell.k > 0)
            lit[cell.column].append(cell.row);
    });
    return lit;
}

QList<int> range(int from, int to)
{
    // Both ends are included: range(1, 3) gives 1, 2, 3. A start above the end gives an empty
    // list.
    QList<int> values;
    for (int value = from; value <= to; ++value)
        values.append(value);
    return values;
}

} // namespace

void TestPixelVoiceGrid::litRows_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<bool>("compact");
    // Columns whose lit rows are the centre band (`band`), and the wider set
    // (`wide`) in every other column; empty: unlit there.
    QTest::addColumn<QList<int>>("bandColumns");
    QTest::addColumn<QList<int>>("band");
    QTest::addColumn<QList<int>>("elsewhere");

    // In silence 3 + 5 + 5 + 3 + 1 = 17 of the 35 columns show a single lit cell, in the centre
    // row 3.
    const QList<int> silentColumns = range(1, 3) + range(10, 14) + range(17, 21) + range(28, 30) + QList {34};
    QTest::newRow("full, silence") << 0.0 << false << silentColumns << QList {3} << QList<int>();
    QTest::newRow("compact, silence") << 0.0 << true << range(1, 3) + range(10, 14) + range(17, 21) << QList {2}
                                      << QList<int>();
    // At half level columns 0 to 3 and 9 to 21 are lit over all five rows, while 4 to 8 and 22 to
    // 26 reach only one row either side of the centre.
    QTest::newRow("compact, half") << 0.5 << true << range(0, 3) + range(9, 21) << range(0, 4) << range(1, 3);
    // The band covers all 35 columns here, so the last value is never compared; the same holds for
    // the 27 columns of the loudest row below.
    QTest::newRow("full, loud") << 0.883 << false << range(0, 34) << range(0, 6) << QList<int>();
    QTest::newRow("compact, loudest") << 1.0 << true << range(0, 26) << range(0, 4) << QList<int>();
}

void TestPixelVoiceGrid::litRows()
{
    QFETCH(double, level);
    QFETCH(bool, compact);
    QFETCH(QList<int>, bandColumns);
    QFETCH(QList<int>, band);
    QFETCH(QList<int>, elsewhere);

    // Time is held at 0 because the ripples move with it; the expected columns hold for that
    // moment only.
    const std::map<int, QList<int>> lit = litCells(level, compact, 0);
    // Walking every column, not just the lit ones, also catches a column that lights up when it
    // should be dark.
    for (int column = 0; column < PixelVoiceGrid::shape(compact).columns; ++column) {
        const auto found = lit.find(column);
        const QList<int> rows = found == lit.end() ? QList<int>() : found->second;
        QCOMPARE(rows, bandColumns.contains(column) ? band : elsewhere);
    }
}

void TestPixelVoiceGrid::brightnessByDistance_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QList<double>>("k"); // by distance from the centre row

    // Brightness falls evenly from the centre and would reach 0 one row beyond the edge. Seven
    // rows have distances 0 to 3, so k = 1 - distance / 4; the five compact rows have 0 to 2, so k
    // = 1 - distance / 3.
    QTest::newRow("full") << false << QList<double> {1, 0.75, 0.5, 0.25};
    QTest::newRow("compact") << true << QList<double> {1, 2.0 / 3, 1.0 / 3};
}

void TestPixelVoiceGrid::brightnessByDistance()
{
    QFETCH(bool, compact);
    QFETCH(QList<double>, k);
    const PixelVoiceGrid::Shape shape = PixelVoiceGrid::shape(compact);
    // Loud enough that every ripple is covered, at any time.
    for (const double t : {0.0, 12.3, 987654.321}) {
        PixelVoiceGrid::forEachCell(1, compact, 300, t, [&](const PixelVoiceGrid::Cell& cell) {
            const int distance = std::abs(cell.row - shape.centreRow);
            QCOMPARE(cell.k, k[distance]);
            // A lit cell starts at 0.42 and gains up to 0.58: the outermost full row, k = 0.25,
            // gets 0.42 + 0.145 = 0.565, the centre exactly 1.
            QCOMPARE(cell.opacity, 0.42 + 0.58 * k[distance]);
        });
    }
}

void TestPixelVoiceGrid::colours()
{
    QList<PixelVoiceGrid::Cell> cells;
    PixelVoiceGrid::forEachCell(0, false, 300, 0, [&](const PixelVoiceGrid::Cell& cell) { cells.append(cell); });
    // Cells come column by column with seven rows each, so a cell's index is column * 7 + row. The
    // lookups below depend on that order: column 1, row 3 is index 10.
    QCOMPARE(cells.size(), 35 * 7);
    // Column 1 is lit at its centre in silence; row 0 never is.
    const PixelVoiceGrid::Cell lit = cells[1 * 7 + 3];
    QCOMPARE(lit.colour.toRgb(), QColor(34, 111, 83));
    QCOMPARE(lit.opacity, 1.0);
    const PixelVoiceGrid::Cell unlit = cells[1 * 7 + 0];
    QCOMPARE(unlit.colour.toRgb(), QColor(27, 77, 63));
    QCOMPARE(unlit.opacity, 0.1);
    QCOMPARE(unlit.rect, QRectF(1 * (PixelVoiceGrid::gap(300, false) + 3.5), 0, 3.5, 3.5));
    // Index 6 is the bottom row of column 0. Rows are 6.5 apart, a 3.5 cell and a fixed gap of 3,
    // so its top is 6 * 6.5 = 39; only the horizontal gap follows the width.
    QCOMPARE(cells[6].rect.top(), 39.0);
}

void TestPixelVoiceGrid::gap_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("gap");

    // The width left over by the cells is shared among the gaps, one fewer than the columns: (310
    // - 122.5) / 34 is about 5.51.
    QTest::newRow("full card") << false << 310.0 << (310 - 35 * 3.5) / 34;
    QTest::newRow("compact card") << true << 226.0 << (226 - 27 * 3.5) / 26;
    // The even share would be (150 - 122.5) / 34, about 0.81, so the minimum of 2.5 applies. With
    // no width the share is negative and the same minimum holds.
    QTest::newRow("too narrow") << false << 150.0 << 2.5;
    QTest::newRow("no width") << true << 0.0 << 2.5;
}

void TestPixelVoiceGrid::gap()
{
    QFETCH(bool, compact);
    QFETCH(double, width);
    QFETCH(double, gap);
    QCOMPARE(PixelVoiceGrid::gap(width, compact), gap);
}

void TestPixelVoiceGrid::paintsWhatItComputes()
{
    QImage image(310, 42, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before any pixel is read from the image.
        QPainter painter(&image);
        PixelVoiceGrid::paint(painter, QRectF(0, 0, 310, 42), 0, false, 0);
    }
    const double pitch = PixelVoiceGrid::gap(310, false) + 3.5;
    const auto centreOf = [&](int column, int row) {
        // Half a 3.5 cell is 1.75, so the sampled pixel lies well inside the cell, away from
        // blended edges. With a pitch of about 9.01, column 1, row 3 gives pixel (10, 21).
        return QPoint(int(column * pitch + 1.75), int(row * 6.5 + 1.75));
    };
    // Lit: the full colour; unlit: a faint tint over white; between cells: white.
    QCOMPARE(image.pixelColor(centreOf(1, 3)), QColor(34, 111, 83));
    const QColor faint = image.pixelColor(centreOf(1, 0));
    // At opacity 0.1 over white, red 27 becomes about 232 and green 77 about 237, so both pass 220
    // without being white.
    QVERIFY(faint.red() > 220 && faint.green() > 220 && faint != QColor(Qt::white));
    // Column 0 is not among the columns lit in silence, so even its centre row has the faint tint.
    QCOMPARE(image.pixelColor(centreOf(0, 3)).green(), faint.green());
    // Pixel x = 8 lies past the first cell's end at 3.5 and before the next one's start at about
    // 9.01.
    QCOMPARE(image.pixelColor(QPoint(int(pitch - 1), 20)), QColor(Qt::white));
}

TAMSO_TEST_GUILESS_MAIN(TestPixelVoiceGrid)
#include "TestPixelVoiceGrid.moc"
