/*
 * Compares the headline's font, size hint, wrapping, accessible text and painted pixels with
 * values worked out from TamsoType and QFontMetricsF. The pixel tests share a path: render() gives
 * the widget the height it asks for at a width and grabs it, then inkIn() finds the bounding box
 * and the darkest pixel of whatever differs from background(). The bundled fonts are registered
 * once, before the first test, because the measurements depend on them.
 */
#include "TestMain.h"
#include "design/FontRegistrar.h"
#include "design/TamsoHeadline.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QTest>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The rows and columns in which `image` differs from its background.
struct Ink
{
    // Stays null until a pixel differs; uniting a null rectangle with another gives the other, so
    // an empty box means that no ink was found.
    QRect box;
    int darkest = 255; // the lowest green channel seen: ink is 38
};

// `area` must lie inside the image: outside it pixelColor() returns an invalid colour, which would
// count as ink.
Ink inkIn(const QImage& image, const QColor& background, const QRect& area)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // The match is exact, so even the faintest antialiased edge pixel widens the box.
            if (colour == background)
                continue;
            ink.box |= QRect(x, y, 1, 1);
            ink.darkest = std::min(ink.darkest, colour.green());
        }
    return ink;
}

QImage render(TamsoHeadline& headline, int width)
{
    // The height follows from the width, so a headline that wraps is grabbed with all its lines.
    headline.resize(width, headline.heightForWidth(width));
    return headline.grab().toImage();
}

QColor background(const QWidget& widget)
{
    return widget.palette().color(QPalette::Window);
}

} // namespace

class TestTamsoHeadline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR)); }

    void largeSizesAreTrackedTighter_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("tracking");
        QTest::newRow("27.9") << 27.9 << 0.0;
        // In 64ths, -0.8 is kept as -51/64 = -0.796875, about 0.003 off and well within the
        // tolerance of 1/64.
        QTest::newRow("28") << 28.0 << -0.8;
        QTest::newRow("40") << 40.0 << -0.8;
    }

    void largeSizesAreTrackedTighter()
    {
        QFETCH(qreal, size);
        QFETCH(qreal, tracking);
        TamsoHeadline headline(u"Speak freely"_s, size);
        QCOMPARE(headline.font().family(), TamsoType::display(size).family());
        // Fonts keep tracking in 64ths of a point.
        QVERIFY(std::abs(headline.font().letterSpacing() - tracking) < 1.0 / 64);
        QFont untracked = TamsoType::display(size);
        const qreal plainWidth = QFontMetricsF(untracked).horizontalAdvance(u"Speak freely"_s);
        // Twelve characters tightened by 0.8 lose about 9.6 points. A margin of 5 tells that apart
        // from the rounding of the size hint to whole points.
        QCOMPARE(headline.sizeHint().width() < plainWidth - 5, tracking < 0);
    }

    void footnoteIsARaisedSansNumber()
    {
        TamsoHeadline plain(u"Words"_s, 40);
        TamsoHeadline noted(u"Words"_s, 40, false, 3);
        QVERIFY(noted.sizeHint().width() > plain.sizeHint().width());
        // Both headlines are rendered at the width of the longer one plus some slack, so neither
        // wraps and a column found in one image can be used in the other.
        const int width = noted.sizeHint().width() + 10;
        const QImage withoutNote = render(plain, width);
        const QImage withNote = render(noted, width);
        const QColor window = background(noted);

        // The words end where they end without the footnote; a footnote that
        // reaches above the words moves the line down instead of being cut.
        const int wordsEnd = inkIn(withoutNote, window, withoutNote.rect()).box.right();
        const QFont footnote = TamsoType::sans(13.6);
        // Height of the footnote's top above the baseline of the words: its own raise plus its
        // ascent, scaled because the font is drawn at a different size from the one asked for.
        const qreal footnoteTop = 15.2 + QFontMetricsF(footnote).ascent() * TamsoType::renderScale(footnote);
        // Zero when the words already reach higher than the footnote. With a plain baseline at 40,
        // a footnote top of 44 moves the line down by 4 and one of 30 moves nothing. The check
        // below allows two 64ths, one for each baseline.
        const qreal room = std::max<qreal>(0, footnoteTop - plain.firstBaseline());
        // Lines are placed in 64ths of a point.
        QVERIFY(std::abs(noted.firstBaseline() - (plain.firstBaseline() + room)) < 1.0 / 32);

        // Past them, a "3" in sans 13.6 sitting 15.2 above the baseline.
        const QRect rest(wordsEnd + 1, 0, width - wordsEnd - 1, withNote.height());
        // Searching only to the right of the last inked column of the words leaves the footnote
        // alone in the box.
        const QRect three = inkIn(withNote, window, rest).box;
        QVERIFY(!three.isEmpty());
        // Ink in row 0 could mean that the digit is cut off by the widget's upper edge.
        QVERIFY(three.top() > 0);
        // Qt draws 13.6 at 14 pixels, scaled back to 13.6.
        const QRectF drawn = QFontMetricsF(footnote).tightBoundingRect(u"3"_s);
        const QRectF expected(drawn.topLeft(), drawn.size() * TamsoType::renderScale(footnote));
        const qreal footnoteBaseline = noted.firstBaseline() - 15.2;
        // QRect::bottom() is the last row inside, so one is added to get the lower edge. The
        // tolerance leaves room for antialiasing and for a round digit dipping below the baseline.
        QVERIFY2(std::abs(three.bottom() + 1 - footnoteBaseline) <= 1.5,
                 qPrintable(u"foot at %1, baseline %2"_s.arg(three.bottom() + 1).arg(footnoteBaseline)));
        QVERIFY2(std::abs(three.height() - expected.height()) <= 1,
                 qPrintable(u"%1 high instead of %2"_s.arg(three.height()).arg(expected.height())));
    }

    void readsAsOneText()
    {
        TamsoHeadline headline(u"Words"_s, 40, true, 3);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&headline);
        QCOMPARE(element->role(), QAccessible::StaticText);
        // The number follows the words without a space, in the same name, so it is not a separate
        // element.
        QCOMPARE(element->text(QAccessible::Name), u"Words3"_s);
    }

    void aLongFootnotedHeadlineWraps()
    {
        TamsoHeadline headline(u"Words you spoke"_s, 40, false, 12);
        const QFontMetricsF metrics(headline.font());
        const int oneLine = headline.sizeHint().height();
        QVERIFY(std::abs(oneLine - metrics.lineSpacing()) <= 1);
        // Four points more than "Words you" needs: that much fits on the first line, the rest has
        // to go to a second.
        const int narrow = int(metrics.horizontalAdvance(u"Words you"_s)) + 4;
        // One point less still breaks at the same place, so the height must not change.
        QCOMPARE(headline.heightForWidth(narrow), headline.heightForWidth(narrow - 1));
        // The size hint is in whole points, so doubling it can overshoot: a line of 47.3 rounds up
        // to 48, two lines take 94.6 or 95, and 2 × 48 − 1 is 95.
        QVERIFY(headline.heightForWidth(narrow) >= 2 * oneLine - 1);
    }

    void fadeLightensTheFoot_data()
    {
        QTest::addColumn<bool>("fade");
        QTest::newRow("fading") << true;
        QTest::newRow("plain") << false;
    }

    void fadeLightensTheFoot()
    {
        QFETCH(bool, fade);
        // Two lines: the fade starts a little past the middle of the block.
        TamsoHeadline headline(u"HH HH"_s, 60, fade);
        // Room for one "HH" and a little more, which forces the break at the space.
        const QImage image = render(headline, QFontMetricsF(headline.font()).horizontalAdvance(u"HH"_s) + 8);
        const QColor window = background(headline);
        const QRect glyphs = inkIn(image, window, image.rect()).box;
        // The capitals of a single line at size 60 are lower than 60, so this proves that there
        // are two lines.
        QVERIFY(glyphs.height() > 60);
        const QRect top(glyphs.left(), glyphs.top(), glyphs.width(), 4);
        // bottom() is inclusive: starting 3 above it, four rows end exactly on the last inked one.
        const QRect foot(glyphs.left(), glyphs.bottom() - 3, glyphs.width(), 4);
        const int ink = TamsoPalette::ink().green();
        QCOMPARE(inkIn(image, window, top).darkest, ink);
        // Comparing the darkest pixel ignores antialiased edges, which are light in either case.
        // With ink at 38, even the darkest pixel of a faded foot must be above 78.
        if (fade)
            QVERIFY(inkIn(image, window, foot).darkest > ink + 40);
        else
            QCOMPARE(inkIn(image, window, foot).darkest, ink);
    }
};

TAMSO_TEST_MAIN(TestTamsoHeadline)
#include "TestTamsoHeadline.moc"
