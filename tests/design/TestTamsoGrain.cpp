/*
 * Checks the grain texture in three steps: the first draw of the random generator, the generated
 * tile pixel by pixel, and the tile painted over a canvas. QTest calls init() before each test,
 * which points the TamsoAsset folder at a new, empty directory. A texture saved by one test
 * therefore cannot reach the next, whatever order they run in.
 */
#include "TestMain.h"
#include "design/SplitMix64.h"
#include "design/TamsoAsset.h"
#include "design/TamsoGrain.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestTamsoGrain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstDrawOfTheFixedSeed();
    void generatedGreys_data();
    void generatedGreys();
    void generatedPixelsAreOpaqueGreysInRange();
    void fileInTheResourcesWins();
    void layerOverlaysOnlyItsRect();

private:
    // A fresh, empty resource folder for every test.
    std::unique_ptr<QTemporaryDir> m_resources;
};

void TestTamsoGrain::init()
{
    // The assignment destroys the previous test's directory and deletes it from disk, so the
    // folder has to be set again right after.
    m_resources = std::make_unique<QTemporaryDir>();
    QVERIFY(m_resources->isValid());
    TamsoAsset::setFolder(m_resources->path());
}

void TestTamsoGrain::firstDrawOfTheFixedSeed()
{
    SplitMix64 random;
    const double first = random.next();
    // Exact equality is deliberate: 17 significant digits identify one double, so the slightest
    // change in the generator's arithmetic fails here.
    QVERIFY2(first == 0.43152799704850997, qPrintable(QString::number(first, 'g', 17)));
}

void TestTamsoGrain::generatedGreys_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<int>("grey");
    QTest::newRow("origin") << QPoint(0, 0) << 115;
    // The two neighbours of the origin differ, 105 against 118, so a tile filled column by column
    // instead of row by row would fail.
    QTest::newRow("next column") << QPoint(1, 0) << 105;
    QTest::newRow("next row") << QPoint(0, 1) << 118;
}

void TestTamsoGrain::generatedGreys()
{
    QFETCH(QPoint, pixel);
    QFETCH(int, grey);
    const QImage grain = TamsoGrain::generate();
    // qRgb() sets alpha to 255, so this compares opacity too.
    QCOMPARE(grain.pixel(pixel), qRgb(grey, grey, grey));
}

void TestTamsoGrain::generatedPixelsAreOpaqueGreysInRange()
{
    const QImage grain = TamsoGrain::generate();
    QCOMPARE(grain.size(), QSize(TamsoGrain::side, TamsoGrain::side));
    for (int y = 0; y < grain.height(); ++y) {
        for (int x = 0; x < grain.width(); ++x) {
            const QRgb pixel = grain.pixel(x, y);
            QCOMPARE(qAlpha(pixel), 255);
            QCOMPARE(qGreen(pixel), qRed(pixel));
            QCOMPARE(qBlue(pixel), qRed(pixel));
            // The bounds lie 38 either side of 127.
            QVERIFY2(qRed(pixel) >= 89 && qRed(pixel) <= 165, qPrintable(u"(%1, %2)"_s.arg(x).arg(y)));
        }
    }
}

void TestTamsoGrain::fileInTheResourcesWins()
{
    // This must come before the file is saved: only while the folder is empty does make() fall
    // back to the generated tile.
    QCOMPARE(TamsoGrain::make(), TamsoGrain::generate());

    QImage file(400, 400, QImage::Format_ARGB32);
    file.fill(QColor(10, 20, 30));
    // QImage::save() does not create missing directories.
    QVERIFY(QDir(m_resources->path()).mkpath(u"Textures"_s));
    QVERIFY(file.save(m_resources->filePath(u"Textures/tamso-grain.png"_s)));

    const QImage grain = TamsoGrain::make();
    // 400 pixels shown as 200 points means the image carries a device pixel ratio of 2.
    QCOMPARE(grain.deviceIndependentSize(), QSizeF(200, 200));
    QCOMPARE(grain.pixel(0, 0), qRgb(10, 20, 30));
}

void TestTamsoGrain::layerOverlaysOnlyItsRect()
{
    const QColor ground(27, 77, 63);
    QImage canvas(300, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(ground);
    {
        QPainter painter(&canvas);
        TamsoGrain::paintLayer(painter, QRectF(10, 10, 250, 250), 1);
    }
    // The layer covers 10 up to 260 on both axes, so these two points lie just outside opposite
    // corners.
    QCOMPARE(canvas.pixelColor(5, 5), ground);
    QCOMPARE(canvas.pixelColor(270, 270), ground);
    // Grey 115 (below the middle) darkens what lies under it; the tile repeats 200 points on.
    QVERIFY(canvas.pixelColor(10, 10).red() < ground.red());
    QCOMPARE(canvas.pixelColor(210, 10), canvas.pixelColor(10, 10));
}

TAMSO_TEST_MAIN(TestTamsoGrain)
#include "TestTamsoGrain.moc"
