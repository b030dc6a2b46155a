#include "TestMain.h"
#include "design/MicrophoneShape.h"
#include "design/TamsoGlyphView.h"
#include "design/TamsoMenuBarIcon.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TamsoGlyph)

namespace {

// The smallest rectangle, in points, holding every pixel with ink.
QRectF inkBounds(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    const qreal ratio = image.devicePixelRatio();
    return QRectF(left / ratio, top / ratio, (right - left + 1) / ratio, (bottom - top + 1) / ratio);
}

// A transparent canvas of `size` points at `scale` pixels per point.
QImage canvas(QSizeF size, qreal scale)
{
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

QImage drawGlyph(TamsoGlyph glyph, const QRectF& frame, qreal lineWidth, qreal scale, QSizeF canvasSize)
{
    QImage image = canvas(canvasSize, scale);
    QPainter painter(&image);
    TamsoGlyphView::paint(painter, frame, glyph, lineWidth, Qt::black);
    return image;
}

// Ink across one row of pixels, in points: the stroke's width where it crosses the row.
qreal inkAcross(const QImage& image, qreal y)
{
    const int row = int(y * image.devicePixelRatio());
    qreal alpha = 0;
    for (int x = 0; x < image.width(); ++x)
        alpha += qAlpha(image.pixel(x, row)) / 255.0;
    return alpha / image.devicePixelRatio();
}

// The smallest rectangle, in points, holding the light pixels: the bars without their outline.
QRectF lightBounds(const QImage& image)
{
    QImage light(image.size(), QImage::Format_ARGB32_Premultiplied);
    light.setDevicePixelRatio(image.devicePixelRatio());
    light.fill(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.alpha() > 128 && qGray(color.rgb()) > 128)
                light.setPixelColor(x, y, Qt::white);
        }
    }
    return inkBounds(light);
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
qreal luminance(const QColor& color)
{
    const auto channel = [](qreal value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

qreal contrast(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool inkedAt(const QImage& image, qreal x, qreal y)
{
    const qreal ratio = image.devicePixelRatio();
    return qAlpha(image.pixel(int(x * ratio), int(y * ratio))) > 0;
}

} // namespace

class TestTamsoGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void everyGlyphInItsBox_data();
    void everyGlyphInItsBox();
    void strokeKeepsItsWidthOnScreen_data();
    void strokeKeepsItsWidthOnScreen();
    void frameThatIsNotSquare();
    void keyboardDots();
    void viewDrawsInItsForeground();
    void microphoneShape();
    void menuBarIcon_data();
    void menuBarIcon();
    void menuBarIconAtOneX_data();
    void menuBarIconAtOneX();
    void menuBarIconBars_data();
    void menuBarIconBars();
    void menuBarIconReadsOnDarkAndLightPanels_data();
    void menuBarIconReadsOnDarkAndLightPanels();
};

void TestTamsoGlyphs::everyGlyphInItsBox_data()
{
    QTest::addColumn<TamsoGlyph>("glyph");
    QTest::addColumn<qreal>("scale");

    const QList<std::pair<const char*, TamsoGlyph>> glyphs {
        {"waveform", TamsoGlyph::Waveform},
        {"globe", TamsoGlyph::Globe},
        {"text", TamsoGlyph::Text},
        {"people", TamsoGlyph::People},
        {"microphone", TamsoGlyph::Microphone},
        {"copy", TamsoGlyph::Copy},
        {"trash", TamsoGlyph::Trash},
        {"keyboard", TamsoGlyph::Keyboard},
        {"chevronUpDown", TamsoGlyph::ChevronUpDown},
        {"close", TamsoGlyph::Close},
        {"clock", TamsoGlyph::Clock},
        {"shield", TamsoGlyph::Shield},
        {"document", TamsoGlyph::Document},
        {"refresh", TamsoGlyph::Refresh},
        {"link", TamsoGlyph::Link},
        {"gear", TamsoGlyph::Gear},
    };
    QCOMPARE(glyphs.size(), 16);
    for (const auto& [name, glyph] : glyphs) {
        for (const qreal scale : {1.0, 2.0})
            QTest::addRow("%s at %gx", name, scale) << glyph << scale;
    }
}

void TestTamsoGlyphs::everyGlyphInItsBox()
{
    QFETCH(TamsoGlyph, glyph);
    QFETCH(qreal, scale);

    // A 24-point frame in the middle of a larger canvas, so ink outside it would show.
    const QRectF frame(8, 8, 24, 24);
    const qreal lineWidth = 1.5;
    const QImage image = drawGlyph(glyph, frame, lineWidth, scale, {40, 40});
    const QRectF ink = inkBounds(image);
    QVERIFY(!ink.isEmpty());
    // Every glyph spans at least half its box one way.
    QVERIFY2(std::max(ink.width(), ink.height()) >= 12, qPrintable(u"%1 x %2"_s.arg(ink.width()).arg(ink.height())));
    // Strokes may reach half their width (and a pixel of antialiasing) past the path.
    const qreal slack = lineWidth / 2 + 1 / scale;
    QVERIFY2(frame.adjusted(-slack, -slack, slack, slack).contains(ink),
             qPrintable(u"ink at %1,%2 %3 x %4"_s.arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
}

void TestTamsoGlyphs::strokeKeepsItsWidthOnScreen_data()
{
    QTest::addColumn<qreal>("side");
    QTest::addColumn<qreal>("scale");

    QTest::newRow("24 at 1x") << 24.0 << 1.0;
    QTest::newRow("48 at 1x") << 48.0 << 1.0;
    QTest::newRow("48 at 2x") << 48.0 << 2.0;
    QTest::newRow("96 at 2x") << 96.0 << 2.0;
}

void TestTamsoGlyphs::strokeKeepsItsWidthOnScreen()
{
    QFETCH(qreal, side);
    QFETCH(qreal, scale);

    // The waveform's middle bar, crossed halfway down: one vertical stroke.
    const QImage image = drawGlyph(TamsoGlyph::Waveform, QRectF(0, 0, side, side), 1.5, scale, {side, side});
    const qreal rowThroughMiddleBar = side * 12 / 24 + 0.25;
    const qreal perBar = inkAcross(image, rowThroughMiddleBar) / 5;
    QVERIFY2(std::abs(perBar - 1.5) <= 0.2, qPrintable(QString::number(perBar)));
}

void TestTamsoGlyphs::frameThatIsNotSquare()
{
    // 14 × 20: drawn 14 points wide in the top-left 14 × 14 square.
    const QImage image = drawGlyph(TamsoGlyph::Waveform, QRectF(0, 0, 14, 20), 1, 2, {14, 20});
    const QRectF ink = inkBounds(image);
    const qreal unit = 14.0 / 24;
    QVERIFY2(std::abs(ink.left() - (4 * unit - 0.5)) <= 0.5, qPrintable(QString::number(ink.left())));
    QVERIFY2(std::abs(ink.right() - (20 * unit + 0.5)) <= 0.5, qPrintable(QString::number(ink.right())));
    QVERIFY2(std::abs(ink.top() - (3 * unit - 0.5)) <= 0.5, qPrintable(QString::number(ink.top())));
    QVERIFY2(std::abs(ink.bottom() - (21 * unit + 0.5)) <= 0.5, qPrintable(QString::number(ink.bottom())));
}

void TestTamsoGlyphs::keyboardDots()
{
    // 48 points: two points per design unit; the dots are round, of the line's width.
    const QImage image = drawGlyph(TamsoGlyph::Keyboard, QRectF(0, 0, 48, 48), 2, 2, {48, 48});
    for (const qreal x : {6.0, 9.6, 13.2, 16.8}) {
        QVERIFY2(inkedAt(image, x * 2, 20), qPrintable(QString::number(x)));
        QVERIFY(inkedAt(image, x * 2 + 0.7, 20));
        QVERIFY(inkedAt(image, x * 2, 20 + 0.7));
        QVERIFY(!inkedAt(image, x * 2 + 1.6, 20));
        QVERIFY(!inkedAt(image, x * 2, 20 + 1.6));
    }
    // Between two dots.
    QVERIFY(!inkedAt(image, 7.8 * 2, 20));
}

void TestTamsoGlyphs::viewDrawsInItsForeground()
{
    TamsoGlyphView view(TamsoGlyph::Close, 2);
    view.resize(24, 24);
    QPalette palette = view.palette();
    palette.setColor(view.foregroundRole(), QColor(139, 35, 49));
    view.setPalette(palette);

    QImage image = canvas({24, 24}, 1);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The crossing of the two strokes, fully covered.
    QCOMPARE(image.pixelColor(12, 12), QColor(139, 35, 49));
    QCOMPARE(image.pixelColor(12, 3).alpha(), 0);
}

void TestTamsoGlyphs::microphoneShape()
{
    // 48 × 24 at (10, 5): the 24-point box is centred horizontally, one point per unit.
    const QPainterPath path = MicrophoneShape::path(QRectF(10, 5, 48, 24));
    QCOMPARE(path.fillRule(), Qt::WindingFill);
    // From the stand's left arm (x 5) to its right one (x 19), the capsule's top (y 2) to the stem's foot (y 21).
    const QRectF bounds = path.boundingRect();
    QVERIFY2(std::abs(bounds.left() - 27) < 0.01 && std::abs(bounds.top() - 7) < 0.01
                 && std::abs(bounds.width() - 14) < 0.01 && std::abs(bounds.height() - 19) < 0.01,
             qPrintable(u"%1,%2 %3 x %4"_s.arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
    // The capsule at (31, 7), 6 × 12.
    QVERIFY(path.contains(QPointF(34, 13)));
    QVERIFY(path.contains(QPointF(31.2, 13)));
    QVERIFY(!path.contains(QPointF(30.8, 13)));
    // The gap between the capsule and the cradle, and the stem.
    QVERIFY(!path.contains(QPointF(34, 20)));
    QVERIFY(path.contains(QPointF(34, 25)));

    // A square rectangle scales the shape: twice the size at 48 × 48.
    const QRectF doubled = MicrophoneShape::path(QRectF(0, 0, 48, 48)).boundingRect();
    QVERIFY(std::abs(doubled.left() - 10) < 0.01 && std::abs(doubled.height() - 38) < 0.01);
}

void TestTamsoGlyphs::menuBarIcon_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
}

void TestTamsoGlyphs::menuBarIcon()
{
    QFETCH(qreal, scale);

    const QImage idle = TamsoMenuBarIcon::image(false, scale);
    const QImage active = TamsoMenuBarIcon::image(true, scale);
    for (const QImage& image : {idle, active}) {
        QCOMPARE(image.size(), QSize(18, 18) * scale);
        QCOMPARE(image.devicePixelRatio(), scale);
        // Five bars from x 3 to x 15, a 1.6-point line with round caps.
        const QRectF bars = lightBounds(image);
        QVERIFY2(std::abs(bars.left() - 2.2) <= 0.5 && std::abs(bars.right() - 15.8) <= 0.5,
                 qPrintable(u"%1 to %2"_s.arg(bars.left()).arg(bars.right())));
        // The outline, a point wide around them, still inside the box.
        const QRectF ink = inkBounds(image);
        QVERIFY2(std::abs(ink.left() - 1.2) <= 0.5 && std::abs(ink.right() - 16.8) <= 0.5,
                 qPrintable(u"%1 to %2"_s.arg(ink.left()).arg(ink.right())));
        QVERIFY(QRectF(0, 0, 18, 18).contains(ink));
    }
    QVERIFY(idle != active);
    // A light bar, and its dark outline beside it.
    // (At 1x a bar straddles two pixels, each a little darkened by the outline.)
    const QColor bar = idle.pixelColor(int(8.5 * scale), int(9 * scale));
    QVERIFY2(bar.alpha() == 255 && qGray(bar.rgb()) > 190, qPrintable(bar.name(QColor::HexArgb)));
    const QColor outline = idle.pixelColor(int(7.7 * scale), int(9 * scale));
    QVERIFY2(outline.alpha() > 150 && qGray(outline.rgb()) < 40, qPrintable(outline.name(QColor::HexArgb)));

    // Shown as drawn: a mask would let the desktop paint it in one colour again.
    const QIcon icon = TamsoMenuBarIcon::icon(true);
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.isMask());
}

// At 1x, on a light and on a dark panel, the icon is crisp (some pixel stands
// out from the panel at 4.5:1) and idle and active tell apart at a glance.
void TestTamsoGlyphs::menuBarIconAtOneX_data()
{
    QTest::addColumn<QColor>("panel");
    QTest::newRow("light panel") << QColor(0xF2, 0xF2, 0xF2);
    QTest::newRow("dark panel") << QColor(0x2B, 0x2B, 0x2B);
}

void TestTamsoGlyphs::menuBarIconAtOneX()
{
    QFETCH(QColor, panel);
    for (const bool active : {false, true}) {
        QImage shown(18, 18, QImage::Format_ARGB32_Premultiplied);
        shown.fill(panel);
        QPainter painter(&shown);
        painter.drawImage(0, 0, TamsoMenuBarIcon::image(active, 1));
        painter.end();
        double best = 1;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x)
                best = std::max(best, contrast(shown.pixelColor(x, y), panel));
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    }
    const QImage idle = TamsoMenuBarIcon::image(false, 1);
    const QImage active = TamsoMenuBarIcon::image(true, 1);
    int drawn = 0;
    int differing = 0;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            const bool either = idle.pixelColor(x, y).alpha() > 0 || active.pixelColor(x, y).alpha() > 0;
            drawn += either;
            differing += either && idle.pixel(x, y) != active.pixel(x, y);
        }
    }
    QVERIFY2(differing * 100 >= drawn * 15, qPrintable(u"%1 of %2"_s.arg(differing).arg(drawn)));
    // Whole pixels: every drawn pixel is the bar's white or the outline's dark.
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            const QColor pixel = active.pixelColor(x, y);
            QVERIFY(pixel.alpha() == 0 || pixel == TamsoMenuBarIcon::barColor
                    || pixel == TamsoMenuBarIcon::outlineColor);
        }
    }
}

void TestTamsoGlyphs::menuBarIconBars_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("top"); // where the middle bar's path starts, in points
    QTest::addColumn<qreal>("bottom");

    QTest::newRow("idle at 1x") << false << 1.0 << 4.0 << 14.0;
    QTest::newRow("idle at 2x") << false << 2.0 << 4.0 << 14.0;
    QTest::newRow("active at 1x") << true << 1.0 << 2.0 << 16.0;
    QTest::newRow("active at 2x") << true << 2.0 << 2.0 << 16.0;
}

void TestTamsoGlyphs::menuBarIconBars()
{
    QFETCH(bool, active);
    QFETCH(qreal, scale);
    QFETCH(qreal, top);
    QFETCH(qreal, bottom);

    // The middle bar alone: the columns around x 9.
    QImage image = TamsoMenuBarIcon::image(active, scale);
    image = image.copy(int(7.6 * scale), 0, int(2.8 * scale), image.height());
    image.setDevicePixelRatio(scale);
    const QRectF bar = lightBounds(image);
    // Round caps reach half the line's width (0.8) past each end.
    QVERIFY2(std::abs(bar.top() - (top - 0.8)) <= 0.5 && std::abs(bar.bottom() - (bottom + 0.8)) <= 0.5,
             qPrintable(u"%1 to %2"_s.arg(bar.top()).arg(bar.bottom())));
}

void TestTamsoGlyphs::menuBarIconReadsOnDarkAndLightPanels_data()
{
    QTest::addColumn<QColor>("panel");
    QTest::addColumn<bool>("active");
    QTest::addColumn<qreal>("scale");

    for (const auto& [name, panel] :
         {std::pair {"dark", QColor(0x20, 0x20, 0x20)}, {"light", QColor(0xF0, 0xF0, 0xF0)}}) {
        for (const bool active : {false, true}) {
            for (const qreal scale : {1.0, 2.0})
                QTest::addRow("%s panel, %s at %gx", name, active ? "active" : "idle", scale)
                    << panel << active << scale;
        }
    }
}

void TestTamsoGlyphs::menuBarIconReadsOnDarkAndLightPanels()
{
    QFETCH(QColor, panel);
    QFETCH(bool, active);
    QFETCH(qreal, scale);

    QImage shown = canvas({18, 18}, scale);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawImage(QPointF(0, 0), TamsoMenuBarIcon::image(active, scale));
    painter.end();

    // Across each bar, halfway up, some of what is drawn must stand out from the
    // panel at 3:1 or more, over at least a point: a shape, not a hairline.
    const int row = int(9 * scale);
    for (int bar = 0; bar < 5; ++bar) {
        const qreal centre = 3 + 3 * bar;
        int standingOut = 0;
        qreal best = 1;
        // The bar and its outline: 1.8 points each side of its centre.
        const int left = int(std::floor((centre - 1.8) * scale));
        const int right = int(std::ceil((centre + 1.8) * scale));
        for (int x = left; x < right; ++x) {
            const qreal ratio = contrast(shown.pixelColor(x, row), panel);
            best = std::max(best, ratio);
            if (ratio >= 3)
                ++standingOut;
        }
        QVERIFY2(standingOut / scale >= 1,
                 qPrintable(
                     u"bar %1: %2 points at 3:1, best %3:1"_s.arg(bar).arg(standingOut / scale).arg(best, 0, 'f', 2)));
    }
}

TAMSO_TEST_MAIN(TestTamsoGlyphs)
#include "TestTamsoGlyphs.moc"
