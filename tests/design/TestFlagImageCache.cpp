/*
 * Checks that flags are drawn from SVG files into square bitmaps, kept for reuse and painted as
 * round icons. Tests on the real resource folder cover colours, sizes and cache keys; those that
 * need missing, broken or misplaced files build a temporary folder with a Flags subfolder and a
 * plain red square. Images are asked for by country code and size in points, and come back with
 * four pixels to the point for ordinary sizes. Only successful bitmaps are kept, so failed lookups
 * are tried again on the next call.
 */
#include "TestMain.h"
#include "core/SupportedLanguage.h"
#include "design/FlagIcon.h"
#include "design/FlagImageCache.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString resourceFolder = QStringLiteral(TAMSO_RESOURCE_DIR);

// A plain square flag, to put into a test's own resource folder.
constexpr QByteArrayView redSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#ff0000"/></svg>)";

// Returns false when the file cannot be opened or is written short. Truncating matters where a
// test replaces a broken file with a good one, as no old bytes may remain. The file is closed on
// return, so the contents are flushed before the cache reads them.
bool writeFile(const QString& path, QByteArrayView contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(contents.data(), contents.size()) == contents.size();
}

// Averages each channel over every pixel without weighing by alpha; two pixels with red 255 and 0
// give 127.5, rounded to 128. The image must not be null, since the pixel count is the divisor.
QColor meanColour(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = pixels.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    }
    const double count = double(pixels.width()) * pixels.height();
    return QColor(qRound(red / count), qRound(green / count), qRound(blue / count));
}

} // namespace

class TestFlagImageCache : public QObject
{
    Q_OBJECT

private slots:
    void everyLanguageHasItsFlag();
    void flagsRenderAsLibrsvgDraws_data();
    void flagsRenderAsLibrsvgDraws();
    void pixelSize_data();
    void pixelSize();
    void keys();
    void missingFileIsLookedUpAgain();
    void unreadableFileIsLookedUpAgain();
    void codeIsNeverAPath();
    void flagWithoutItsBitmapIsDrawnAtItsOwnSize();
    void icon_data();
    void icon();
};

void TestFlagImageCache::everyLanguageHasItsFlag()
{
    FlagImageCache cache(resourceFolder);
    for (const SupportedLanguage& language : SupportedLanguage::all()) {
        // A null image stands for a flag that could not be found or drawn; the failure message
        // names the country code, as one loop covers all languages.
        const QImage flag = cache.image(language.countryCode, 18);
        QVERIFY2(!flag.isNull(), qPrintable(language.countryCode.toString()));
    }
}

void TestFlagImageCache::flagsRenderAsLibrsvgDraws_data()
{
    QTest::addColumn<QString>("countryCode");
    // The mean colour of the flag drawn at 72 × 72 pixels by librsvg: Qt's SVG
    // renderer leaves some features out, which would show as another mean.
    QTest::addColumn<QColor>("expected");

    // Each row is named after its country code, so a failure points at the flag. The means belong
    // to a 72-pixel drawing and have to be measured again when a flag's artwork changes.
    QTest::newRow("al") << u"al"_s << QColor(178, 26, 13);
    QTest::newRow("az") << u"az"_s << QColor(70, 126, 109);
    QTest::newRow("ba") << u"ba"_s << QColor(109, 90, 105);
    QTest::newRow("bd") << u"bd"_s << QColor(63, 72, 17);
    QTest::newRow("bg") << u"bg"_s << QColor(175, 145, 90);
    QTest::newRow("by") << u"by"_s << QColor(159, 75, 33);
    QTest::newRow("cn") << u"cn"_s << QColor(223, 48, 15);
    QTest::newRow("cz") << u"cz"_s << QColor(184, 96, 123);
    QTest::newRow("de") << u"de"_s << QColor(170, 77, 0);
    QTest::newRow("dk") << u"dk"_s << QColor(252, 87, 93);
    QTest::newRow("ee") << u"ee"_s << QColor(85, 85, 169);
    QTest::newRow("es") << u"es"_s << QColor(219, 108, 26);
    QTest::newRow("fi") << u"fi"_s << QColor(133, 180, 237);
    QTest::newRow("fr") << u"fr"_s << QColor(166, 106, 143);
    QTest::newRow("gb") << u"gb"_s << QColor(159, 75, 105);
    QTest::newRow("gr") << u"gr"_s << QColor(110, 165, 248);
    QTest::newRow("hr") << u"hr"_s << QColor(137, 96, 134);
    QTest::newRow("hu") << u"hu"_s << QColor(174, 150, 92);
    QTest::newRow("id") << u"id"_s << QColor(243, 128, 136);
    QTest::newRow("il") << u"il"_s << QColor(173, 173, 239);
    QTest::newRow("in") << u"in"_s << QColor(169, 164, 82);
    QTest::newRow("ir") << u"ir"_s << QColor(174, 138, 109);
    QTest::newRow("it") << u"it"_s << QColor(169, 114, 85);
    QTest::newRow("jp") << u"jp"_s << QColor(242, 178, 178);
    QTest::newRow("ke") << u"ke"_s << QColor(92, 84, 53);
    QTest::newRow("kr") << u"kr"_s << QColor(193, 171, 179);
    QTest::newRow("kz") << u"kz"_s << QColor(141, 222, 201);
    QTest::newRow("lt") << u"lt"_s << QColor(148, 98, 3);
    QTest::newRow("lv") << u"lv"_s << QColor(188, 79, 74);
    QTest::newRow("mk") << u"mk"_s << QColor(245, 128, 0);
    QTest::newRow("my") << u"my"_s << QColor(213, 116, 130);
    QTest::newRow("nl") << u"nl"_s << QColor(154, 118, 145);
    QTest::newRow("no") << u"no"_s << QColor(172, 86, 108);
    QTest::newRow("ph") << u"ph"_s << QColor(148, 58, 111);
    QTest::newRow("pk") << u"pk"_s << QColor(73, 130, 72);
    QTest::newRow("pl") << u"pl"_s << QColor(239, 128, 128);
    QTest::newRow("pt") << u"pt"_s << QColor(175, 71, 10);
    QTest::newRow("ro") << u"ro"_s << QColor(159, 101, 57);
    QTest::newRow("rs") << u"rs"_s << QColor(178, 136, 145);
    QTest::newRow("ru") << u"ru"_s << QColor(170, 86, 127);
    QTest::newRow("sa") << u"sa"_s << QColor(50, 168, 28);
    QTest::newRow("se") << u"se"_s << QColor(91, 113, 74);
    QTest::newRow("si") << u"si"_s << QColor(157, 113, 141);
    QTest::newRow("sk") << u"sk"_s << QColor(198, 91, 120);
    QTest::newRow("th") << u"th"_s << QColor(162, 93, 135);
    QTest::newRow("tr") << u"tr"_s << QColor(244, 46, 67);
    QTest::newRow("ua") << u"ua"_s << QColor(146, 198, 133);
    QTest::newRow("vn") << u"vn"_s << QColor(238, 27, 19);
    QTest::newRow("za") << u"za"_s << QColor(99, 100, 93);
}

void TestFlagImageCache::flagsRenderAsLibrsvgDraws()
{
    QFETCH(QString, countryCode);
    QFETCH(QColor, expected);

    FlagImageCache cache(resourceFolder);
    // 18 points at four pixels each give the 72 pixels at which the expected means were taken. The
    // size is checked before the mean, so a null image ends the test before meanColour would
    // divide by zero.
    const QImage flag = cache.image(countryCode, 18);
    QCOMPARE(flag.size(), QSize(72, 72));
    QCOMPARE(flag.devicePixelRatio(), 4.0);
    const QColor mean = meanColour(flag);
    // The worst single channel decides, so an error in one colour is not averaged away by the
    // other two. Against an expected red of 170, a mean of 174 still passes and 175 fails.
    const int difference = std::max({std::abs(mean.red() - expected.red()), std::abs(mean.green() - expected.green()),
                                     std::abs(mean.blue() - expected.blue())});
    QVERIFY2(difference <= 4, qPrintable(u"mean %1, librsvg %2"_s.arg(mean.name(), expected.name())));
}

void TestFlagImageCache::pixelSize_data()
{
    QTest::addColumn<double>("displaySize");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("points");

    QTest::newRow("picker row") << 18.0 << 72 << 18.0;
    QTest::newRow("Rorev page") << 20.0 << 80 << 20.0;
    // 18.3 × 4 = 73.2 is cut to 73 pixels, yet the image still measures 18.3 points: the pixel
    // ratio is taken from the two sizes and is not a fixed 4.
    QTest::newRow("fraction truncated") << 18.3 << 73 << 18.3;
    // 0.1 × 4 truncates to 0 pixels, so the lower limit of one pixel applies while the size in
    // points stays 0.1.
    QTest::newRow("tiny") << 0.1 << 1 << 0.1;
    // Not a positive number: one pixel, and no undefined conversion on the way.
    QTest::newRow("zero") << 0.0 << 1 << 1.0;
    QTest::newRow("negative") << -3.5 << 1 << 1.0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 1 << 1.0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 1 << 1.0;
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << 1 << 1.0;
    // Beyond any int: capped.
    QTest::newRow("huge") << 1e300 << FlagImageCache::maximumPixelSize << 256.0;
    // 256.5 × 4 = 1026 pixels exceeds the cap. The size in points is then capped too, at 256, so
    // that the image does not claim the size asked for.
    QTest::newRow("just over the cap") << 256.5 << FlagImageCache::maximumPixelSize << 256.0;
}

void TestFlagImageCache::pixelSize()
{
    QFETCH(double, displaySize);
    QFETCH(int, pixels);
    QFETCH(double, points);

    FlagImageCache cache(resourceFolder);
    const QImage flag = cache.image(u"gb", displaySize);
    QCOMPARE(flag.size(), QSize(pixels, pixels));
    // The width in points is the pixel width divided by the device pixel ratio, so this line
    // checks the ratio that the cache has set.
    QCOMPARE(flag.deviceIndependentSize().width(), points);
}

void TestFlagImageCache::keys()
{
    FlagImageCache cache(resourceFolder);
    // Copies of a QImage that share their data have the same cacheKey, so equal keys below prove
    // that the cached image came back and nothing was drawn again.
    const QImage gb = cache.image(u"gb", 18.0);
    // Upper case reads the same file into the same entry; sizes share an entry
    // by their whole points, and the image made first stands for them all.
    QCOMPARE(cache.image(u"GB", 18.0).cacheKey(), gb.cacheKey());
    QCOMPARE(cache.image(u"Gb", 18.9).cacheKey(), gb.cacheKey());
    // Drawn on its own, 18.9 points would give 75 pixels (75.6 truncated); 72 shows that the entry
    // made for 18.0 was returned.
    QCOMPARE(cache.image(u"gb", 18.9).size(), QSize(72, 72));
    QVERIFY(cache.image(u"gb", 19.0).cacheKey() != gb.cacheKey());
    QVERIFY(cache.image(u"fr", 18.0).cacheKey() != gb.cacheKey());
}

void TestFlagImageCache::missingFileIsLookedUpAgain()
{
    QTemporaryDir resources;
    QVERIFY(resources.isValid());
    QVERIFY(QDir(resources.path()).mkdir(u"Flags"_s));
    FlagImageCache cache(resources.path());

    // The null result must not be remembered, or the file written next would never be seen.
    QVERIFY(cache.image(u"xx", 18).isNull());
    QVERIFY(writeFile(resources.filePath(u"Flags/xx.svg"_s), redSquare));
    const QImage flag = cache.image(u"xx", 18);
    QVERIFY(!flag.isNull());
    QCOMPARE(flag.pixelColor(36, 36), QColor(Qt::red));

    // Drawn once: later calls no longer read the file.
    QVERIFY(QFile::remove(resources.filePath(u"Flags/xx.svg"_s)));
    // With the file gone only the cache can supply the image, and the upper-case code must reach
    // the same entry.
    QCOMPARE(cache.image(u"XX", 18).cacheKey(), flag.cacheKey());
}

void TestFlagImageCache::unreadableFileIsLookedUpAgain()
{
    QTemporaryDir resources;
    QVERIFY(resources.isValid());
    QVERIFY(QDir(resources.path()).mkdir(u"Flags"_s));
    FlagImageCache cache(resources.path());

    QVERIFY(writeFile(resources.filePath(u"Flags/xx.svg"_s), "not an SVG document"));
    // Loading the broken file logs a warning. The expectation has to be set before the call, and
    // the test fails if no such message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u".*"_s));
    QVERIFY(cache.image(u"xx", 18).isNull());
    QVERIFY(writeFile(resources.filePath(u"Flags/xx.svg"_s), redSquare));
    // As with a missing file, the failure was not kept: the repaired file is read under the same
    // code.
    QVERIFY(!cache.image(u"xx", 18).isNull());
}

void TestFlagImageCache::codeIsNeverAPath()
{
    QTemporaryDir resources;
    QVERIFY(resources.isValid());
    QVERIFY(QDir(resources.path()).mkpath(u"Flags/sub"_s));
    // Both files really exist at the places the codes below would lead to if joined into a path.
    // Without them a null image would prove nothing.
    QVERIFY(writeFile(resources.filePath(u"Flags/sub/xx.svg"_s), redSquare));
    QVERIFY(writeFile(resources.filePath(u"outside.svg"_s), redSquare));
    FlagImageCache cache(resources.path());

    QVERIFY(cache.image(u"sub/xx", 18).isNull());
    QVERIFY(cache.image(u"../outside", 18).isNull());
}

// Out of memory for the bitmap: the flag that was loaded still shows, at the
// size its file gives; the next call tries the bitmap again.
void TestFlagImageCache::flagWithoutItsBitmapIsDrawnAtItsOwnSize()
{
    QTemporaryDir resources;
    QVERIFY(resources.isValid());
    QVERIFY(QDir(resources.path()).mkdir(u"Flags"_s));
    QVERIFY(writeFile(resources.filePath(u"Flags/xx.svg"_s), redSquare));
    bool outOfMemory = true;
    // The cache gets its bitmaps from this function, and a null image plays the failed allocation.
    // The lambda refers to outOfMemory, which is declared before the cache and so outlives it;
    // changing the flag later changes what the next call gets.
    FlagImageCache cache(resources.path(), [&outOfMemory](int side) {
        return outOfMemory ? QImage() : QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    });

    const QImage asLoaded = cache.image(u"xx", 18);
    QVERIFY(!asLoaded.isNull());
    // 64 is the width and height written in the SVG, not the 72 pixels that 18 points would
    // normally give.
    QCOMPARE(asLoaded.size(), QSize(64, 64));
    QCOMPARE(asLoaded.pixelColor(32, 32), QColor(Qt::red));
    QImage drawn(QSize(18, 18), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    // The 64-pixel image has to be scaled into the 18-point square. The white ground tells a
    // painted flag from one that was left out.
    FlagIcon::paint(painter, QRectF(0, 0, 18, 18), cache, u"xx", 18);
    painter.end();
    QCOMPARE(drawn.pixelColor(9, 9), QColor(Qt::red));

    outOfMemory = false;
    // The fallback image was not cached: with memory back the same request yields the full 72
    // pixels, and from then on that bitmap is the one kept.
    const QImage bitmap = cache.image(u"xx", 18);
    QCOMPARE(bitmap.size(), QSize(72, 72));
    QCOMPARE(cache.image(u"xx", 18).cacheKey(), bitmap.cacheKey());
}

void TestFlagImageCache::icon_data()
{
    QTest::addColumn<QString>("countryCode");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QColor>("centre");

    // Black at 8 % opacity has an alpha of 20. With the tolerance of 8 used below, a missing
    // placeholder with alpha 0 would still fail.
    const QColor faintGrey = QColor::fromRgbF(0, 0, 0, 0.08f);
    QTest::newRow("flag at 1x") << u"jp"_s << 1.0 << QColor(211, 0, 0);
    QTest::newRow("flag at 2x") << u"jp"_s << 2.0 << QColor(211, 0, 0);
    QTest::newRow("no flag at 1x") << u"xx"_s << 1.0 << faintGrey;
    QTest::newRow("no flag at 2x") << u"xx"_s << 2.0 << faintGrey;
}

void TestFlagImageCache::icon()
{
    QFETCH(QString, countryCode);
    QFETCH(qreal, scale);
    QFETCH(QColor, centre);

    FlagImageCache cache(resourceFolder);
    FlagIcon icon(cache, countryCode, 20);
    // The icon has its size straight from the constructor; no layout or resize call comes before
    // this.
    QCOMPARE(icon.size(), QSize(20, 20));

    // The image has 20 × scale pixels a side but is 20 points wide, so the icon is rendered in the
    // same coordinates at 1x and 2x.
    QImage drawn(QSize(20, 20) * scale, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(scale);
    drawn.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the corners
    // that must stay transparent.
    icon.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

    // Takes points and truncates to a pixel: y = 0.7 is row 0 at 1x and row 1 at 2x, just inside
    // the circle's top edge in both.
    const auto at = [&](qreal x, qreal y) {
        return drawn.pixelColor(int(x * scale), int(y * scale));
    };
    const QColor middle = at(10, 10);
    QVERIFY2(std::abs(middle.red() - centre.red()) <= 8 && std::abs(middle.green() - centre.green()) <= 8
                 && std::abs(middle.blue() - centre.blue()) <= 8 && std::abs(middle.alpha() - centre.alpha()) <= 8,
             qPrintable(middle.name(QColor::HexArgb)));
    // A circle: the corners stay clear, the edges' midpoints are covered.
    QCOMPARE(at(0.5, 0.5).alpha(), 0);
    QCOMPARE(at(19.5, 19.5).alpha(), 0);
    QVERIFY(at(10, 0.7).alpha() > 0);
    QVERIFY(at(19.3, 10).alpha() > 0);
}

TAMSO_TEST_MAIN(TestFlagImageCache)
#include "TestFlagImageCache.moc"
