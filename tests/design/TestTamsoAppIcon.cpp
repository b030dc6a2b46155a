// The app's icon: sharp at its small sizes, and found for the application's
// windows where this copy of the app keeps its icon theme's images.
#include "TestMain.h"
#include "design/TamsoAppIcon.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestTamsoAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void smallSizesLieOnWholePixels_data();
    void smallSizesLieOnWholePixels();
    void themeImagesAreTheOnesWindowsCarry();
    void applicationIconFromTheFilesBesideTheResources();
};

void TestTamsoAppIcon::smallSizesLieOnWholePixels_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QList<int>>("barColumns");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<QList<int>>("barHeights");

    QTest::newRow("16") << 16 << 1 << QList {4, 6, 8, 10, 12} << 1 << QList {2, 6, 8, 4, 2};
    QTest::newRow("22") << 22 << 1 << QList {7, 9, 11, 13, 15} << 1 << QList {4, 6, 10, 6, 2};
    QTest::newRow("24") << 24 << 2 << QList {8, 10, 12, 14, 16} << 1 << QList {4, 8, 12, 6, 4};
    QTest::newRow("32") << 32 << 2 << QList {7, 11, 15, 19, 23} << 2 << QList {6, 10, 16, 8, 4};
    QTest::newRow("48") << 48 << 3 << QList {11, 17, 23, 29, 35} << 3 << QList {8, 16, 24, 14, 6};
}

void TestTamsoAppIcon::smallSizesLieOnWholePixels()
{
    QFETCH(int, size);
    QFETCH(int, margin);
    QFETCH(QList<int>, barColumns);
    QFETCH(int, barWidth);
    QFETCH(QList<int>, barHeights);

    const QImage image = TamsoAppIcon::image(size).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));
    // The tile's sides lie on whole pixels: clear outside, the tile's own colour inside.
    const int middle = size / 2;
    for (const QPoint& outside : {QPoint(margin - 1, middle), QPoint(size - margin, middle)})
        QCOMPARE(image.pixelColor(outside).alpha(), 0);
    QCOMPARE(image.pixelColor(margin, middle - 1), TamsoAppIcon::tileColor);
    QCOMPARE(image.pixelColor(size - margin - 1, middle - 1), TamsoAppIcon::tileColor);

    // Every ink pixel is a bar's, and each bar is a whole block of ink centred on
    // the tile: no bar blurs into a grey beside it.
    QList<int> heights(barColumns.size(), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (image.pixelColor(x, y) != TamsoAppIcon::inkColor)
                continue;
            const auto bar =
                std::ranges::find_if(barColumns, [&](int left) { return x >= left && x < left + barWidth; });
            QVERIFY2(bar != barColumns.end(), qPrintable(u"ink at (%1, %2)"_s.arg(x).arg(y)));
            if (x == *bar)
                ++heights[bar - barColumns.begin()];
        }
    }
    QCOMPARE(heights, barHeights);
    for (qsizetype i = 0; i < barColumns.size(); ++i) {
        const int top = (size - barHeights[i]) / 2;
        for (int x = barColumns[i]; x < barColumns[i] + barWidth; ++x) {
            for (int y = top; y < top + barHeights[i]; ++y)
                QCOMPARE(image.pixelColor(x, y), TamsoAppIcon::inkColor);
            // Beside and around the bar, the tile itself.
            QCOMPARE(image.pixelColor(x, top - 1), TamsoAppIcon::tileColor);
            QCOMPARE(image.pixelColor(x, top + barHeights[i]), TamsoAppIcon::tileColor);
        }
        for (int y = top; y < top + barHeights[i]; ++y) {
            QCOMPARE(image.pixelColor(barColumns[i] - 1, y), TamsoAppIcon::tileColor);
            QCOMPARE(image.pixelColor(barColumns[i] + barWidth, y), TamsoAppIcon::tileColor);
        }
    }
}

void TestTamsoAppIcon::themeImagesAreTheOnesWindowsCarry()
{
    // The build's hicolor theme, which the install copies whole, holds a folder
    // for each size the icon is drawn at and no other, each image drawn as here.
    const QDir theme(QStringLiteral(TAMSO_ICON_THEME_DIR));
    QStringList expectedFolders;
    for (const int size : TamsoAppIcon::sizes)
        expectedFolders << u"%1x%1"_s.arg(size);
    QStringList folders = theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::ranges::sort(folders);
    std::ranges::sort(expectedFolders);
    QCOMPARE(folders, expectedFolders);

    // The windows' icon is made of those images, one per size, as drawn.
    const QIcon windows = TamsoAppIcon::forApplication(QStringLiteral(TAMSO_RESOURCE_DIR));
    QCOMPARE(windows.availableSizes().size(), qsizetype(TamsoAppIcon::sizes.size()));
    for (const int size : TamsoAppIcon::sizes) {
        const QImage drawn = TamsoAppIcon::image(size).convertToFormat(QImage::Format_ARGB32);
        const QImage file = QImage(theme.filePath(u"%1x%1/apps/com.tamso.rorev.png"_s.arg(size)))
                                .convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(file == drawn, qPrintable(u"the %1-pixel image is not the one drawn"_s.arg(size)));
        QVERIFY(windows.availableSizes().contains(QSize(size, size)));
        QVERIFY2(windows.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32) == drawn,
                 qPrintable(u"windows carry another %1-pixel image"_s.arg(size)));
    }
}

void TestTamsoAppIcon::applicationIconFromTheFilesBesideTheResources()
{
    // The layout of the build tree and of an install: <share>/tamso-rorev beside <share>/icons/hicolor.
    QTemporaryDir share;
    QVERIFY(QDir(share.path()).mkpath(u"tamso-rorev"_s));
    QImage marked(32, 32, QImage::Format_ARGB32);
    marked.fill(Qt::red);
    for (const int size : {16, 32}) {
        const QString folder = u"icons/hicolor/%1x%1/apps"_s.arg(size);
        QVERIFY(QDir(share.path()).mkpath(folder));
        QVERIFY(marked.scaled(size, size).save(share.filePath(folder + u"/com.tamso.rorev.png"_s)));
    }
    const QIcon icon = TamsoAppIcon::forApplication(share.filePath(u"tamso-rorev"_s));
    QCOMPARE(icon.availableSizes(), (QList {QSize(16, 16), QSize(32, 32)}));
    QCOMPARE(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));

    // Without them the icon is drawn here rather than left to Qt's own.
    QTemporaryDir empty;
    const QIcon drawn = TamsoAppIcon::forApplication(empty.path());
    QVERIFY(!drawn.isNull());
}

TAMSO_TEST_GUI_MAIN(TestTamsoAppIcon)
#include "TestTamsoAppIcon.moc"
