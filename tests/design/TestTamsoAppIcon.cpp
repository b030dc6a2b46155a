// The app's icon: sharp at 16 pixels, and found for the application's windows
// where this copy of the app keeps its icon theme's images.
#include "TestMain.h"
#include "design/TamsoAppIcon.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace Qt::StringLiterals;

class TestTamsoAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void sixteenPixelsLieOnWholePixels();
    void applicationIconFromTheFilesBesideTheResources();
};

void TestTamsoAppIcon::sixteenPixelsLieOnWholePixels()
{
    const QImage image = TamsoAppIcon::image(16).convertToFormat(QImage::Format_ARGB32);
    // Inside the tile, away from its rounded corners, every pixel is the tile or
    // the ink: no bar blurs into a grey between them.
    std::set<int> inkColumns;
    int inkPixels = 0;
    for (int y = 3; y <= 12; ++y) {
        for (int x = 3; x <= 12; ++x) {
            const QColor colour = image.pixelColor(x, y);
            QVERIFY2(colour == TamsoAppIcon::tileColor || colour == TamsoAppIcon::inkColor,
                     qPrintable(u"(%1, %2) is %3"_s.arg(x).arg(y).arg(colour.name(QColor::HexArgb))));
            if (colour == TamsoAppIcon::inkColor) {
                inkColumns.insert(x);
                ++inkPixels;
            }
        }
    }
    // Five bars, a column apart, the middle one tallest.
    QCOMPARE(inkColumns, (std::set {4, 6, 8, 10, 12}));
    QCOMPARE(inkPixels, 2 + 6 + 8 + 4 + 2);
    QCOMPARE(image.pixelColor(8, 4), TamsoAppIcon::inkColor);
    QCOMPARE(image.pixelColor(4, 4), TamsoAppIcon::tileColor);
    // The margin around the tile is clear.
    QCOMPARE(image.pixelColor(0, 8).alpha(), 0);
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
