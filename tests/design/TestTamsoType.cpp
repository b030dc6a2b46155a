/*
 * Checks the fonts TamsoType hands out, its line-spacing rule, and how TamsoLabel measures and
 * paints text with both. The same figures run through it: a size in device-independent pixels, a
 * ratio such as 1.5 and the face's natural line height; size 13 at ratio 1.5 gives a line pitch of
 * 19.5. Expected values come from the registered bundled fonts, so initTestCase has to run first,
 * and main fixes the DPI that turns points into pixels.
 */
#include "design/FontRegistrar.h"
#include "design/TamsoLabel.h"
#include "design/TamsoType.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTest>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

using FontMaker = std::function<QFont(qreal)>;
// QFETCH needs the function type known as a metatype, since the data column holds a maker rather
// than a finished font.
Q_DECLARE_METATYPE(FontMaker)

class TestTamsoType : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void facesAreTheStandIns_data();
    void facesAreTheStandIns();
    void halfPointSizesStayExact_data();
    void halfPointSizesStayExact();
    void labelAtHalfAPointIsExact();
    void weights();
    void faceExistsOnlyWhenRegistered();
    void lineSpacing_data();
    void lineSpacing();
    void labelHeight_data();
    void labelHeight();
    void wrappedLinesKeepTheSpacing();
    void labelPaintsItsLinesTheSpacingApart();
    void labelIsReadAsItsText();
};

void TestTamsoType::initTestCase()
{
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
}

void TestTamsoType::facesAreTheStandIns_data()
{
    QTest::addColumn<FontMaker>("make");
    QTest::addColumn<QString>("standIn");
    // Lambdas are used because sans and mono also take a weight, and a default argument is lost
    // when a function is called through its address; display fits the signature as it is.
    QTest::newRow("sans") << FontMaker([](qreal size) { return TamsoType::sans(size); }) << u"Inter"_s;
    QTest::newRow("mono") << FontMaker([](qreal size) { return TamsoType::mono(size); }) << u"JetBrains Mono"_s;
    QTest::newRow("display") << FontMaker(&TamsoType::display) << u"EB Garamond"_s;
}

void TestTamsoType::facesAreTheStandIns()
{
    QFETCH(FontMaker, make);
    QFETCH(QString, standIn);
    const QFontInfo info(make(13));
    QCOMPARE(info.family(), standIn);
    QCOMPARE(info.pixelSize(), 13);
}

void TestTamsoType::halfPointSizesStayExact_data()
{
    facesAreTheStandIns_data();
}

void TestTamsoType::halfPointSizesStayExact()
{
    QFETCH(FontMaker, make);
    // A point is a device-independent pixel, so 10.5 points ask for 10.5
    // pixels: 7.875 typographic points at 96 DPI. Qt draws whole pixels only.
    const QFont font = make(10.5);
    QCOMPARE(font.pointSizeF(), 7.875);
    QCOMPARE(QFontInfo(font).pixelSize(), 11);
    // The face is resolved at 11 pixels, so painting has to shrink it by 10.5 / 11, about 0.955; a
    // whole size such as 13 needs no scaling.
    QCOMPARE(TamsoType::renderScale(font), 10.5 / 11);
    QCOMPARE(TamsoType::renderScale(make(13)), 1.0);
}

void TestTamsoType::labelAtHalfAPointIsExact()
{
    // A row of capitals is long enough for half a pixel per letter to show.
    const QString text = u"HHHHHHHHHHHHHHHHHHHHHHHH"_s;
    const auto inkWidth = [&text](qreal size) {
        TamsoLabel label(text);
        label.tamsoLeading(size, 1.5);
        QPalette palette = label.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        label.setPalette(palette);
        label.setAutoFillBackground(true);
        label.resize(label.sizeHint());
        const QImage image = label.grab().toImage();
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return std::pair {label.sizeHint().width(), right - left + 1};
    };
    // 21 is a whole size, so half its width is what 10.5 should measure. 11 is the size Qt rounds
    // to, about 4.8% wider, and the gap of at least 4 pixels shows that the label did not settle
    // for it.
    const auto [hintAt21, inkAt21] = inkWidth(21);
    const auto [hintAt11, inkAt11] = inkWidth(11);
    const auto [hint, ink] = inkWidth(10.5);
    QVERIFY2(qAbs(hint - hintAt21 / 2.0) <= 1, qPrintable(QString::number(hint)));
    QVERIFY2(qAbs(ink - inkAt21 / 2.0) <= 1.5, qPrintable(QString::number(ink)));
    QVERIFY(inkAt11 - ink >= 4);
    // The line-spacing rule measures the face at its exact size too.
    const qreal naturalAt21 = QFontMetricsF(TamsoType::sans(21)).lineSpacing();
    // 10.5 * 1.5 = 15.75 is the wanted pitch, and half the natural height at 21 serves as the
    // natural height at 10.5.
    QVERIFY(qAbs(TamsoType::lineSpacing(10.5, 1.5, TamsoType::sansFamily) - (15.75 - naturalAt21 / 2)) < 0.3);
}

void TestTamsoType::weights()
{
    QCOMPARE(TamsoType::sans(13).weight(), QFont::Normal);
    QCOMPARE(TamsoType::sans(13, QFont::DemiBold).weight(), QFont::DemiBold);
    QCOMPARE(TamsoType::mono(13, QFont::Medium).weight(), QFont::Medium);
    QCOMPARE(TamsoType::display(13).weight(), QFont::Normal);
}

void TestTamsoType::faceExistsOnlyWhenRegistered()
{
    QVERIFY(TamsoType::faceExists(TamsoType::sansFamily));
    QVERIFY(TamsoType::faceExists(u"Inter"_s));
    // Qt still resolves this name to some installed font.
    QVERIFY(!TamsoType::faceExists(u"No Such Tamso Face"_s));
}

void TestTamsoType::lineSpacing_data()
{
    const qreal interAt13 = QFontMetricsF(TamsoType::sans(13)).lineSpacing();
    // 15.6 is 13 * 1.2, the height assumed for an unknown face. Were the real face that high too,
    // the sans row could not tell whether it had been measured.
    QVERIFY2(std::abs(interAt13 - 15.6) > 0.01, "the face's own height, not the unknown face's");

    QTest::addColumn<QString>("face");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<qreal>("expected");
    // The spacing is the pitch less the face's height, held at zero from below: 19.5 - 15.6 = 3.9
    // at ratio 1.5, while 13 - 15.6 = -2.6 at ratio 1.0 becomes 0.
    QTest::newRow("unknown face") << u"No Such Tamso Face"_s << 1.5 << 3.9;
    QTest::newRow("unknown face at 1.2") << u"No Such Tamso Face"_s << 1.2 << 0.0;
    QTest::newRow("unknown face below 1.2") << u"No Such Tamso Face"_s << 1.0 << 0.0;
    QTest::newRow("sans") << TamsoType::sansFamily << 1.5 << 19.5 - interAt13;
    QTest::newRow("sans taller than the line") << TamsoType::sansFamily << 1.0 << 0.0;
}

void TestTamsoType::lineSpacing()
{
    QFETCH(QString, face);
    QFETCH(qreal, ratio);
    QFETCH(qreal, expected);
    const qreal spacing = TamsoType::lineSpacing(13, ratio, face);
    QVERIFY2(std::abs(spacing - expected) < 1e-9, qPrintable(QString::number(spacing)));
}

void TestTamsoType::labelHeight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("one line") << u"Dictation"_s << 1;
    QTest::newRow("three lines") << u"One\nTwo\nThree"_s << 3;
}

void TestTamsoType::labelHeight()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    TamsoLabel label(text);
    label.tamsoLeading(13, 1.5);
    const qreal natural = QFontMetricsF(TamsoType::sans(13)).lineSpacing();
    // The spacing goes between lines: the last line is only its natural height.
    const qreal expected = lines == 0 ? 0 : natural + (lines - 1) * 19.5;
    // Three lines make one natural height plus 2 * 19.5 = 39, rounded up; an empty label has no
    // line and so takes no height.
    QCOMPARE(label.heightForWidth(400), int(std::ceil(expected)));
    QCOMPARE(label.sizeHint().height(), int(std::ceil(expected)));
    QVERIFY(label.hasHeightForWidth());
}

void TestTamsoType::wrappedLinesKeepTheSpacing()
{
    TamsoLabel label(u"Speak and the words appear where the cursor is, in any window."_s);
    label.tamsoLeading(13, 1.5);
    const int oneLine = label.heightForWidth(2000);
    const int narrow = label.heightForWidth(120);
    QVERIFY(narrow > oneLine);
    // Every line but the first adds exactly one line pitch.
    const qreal natural = QFontMetricsF(TamsoType::sans(13)).lineSpacing();
    // Solves the height formula for the line count. The label's height was rounded up by less than
    // 1, so the result can exceed a whole number by less than 1 / 19.5, about 0.05.
    const qreal lines = (narrow - natural) / 19.5 + 1;
    QVERIFY2(std::abs(lines - std::round(lines)) < 1.0 / 19.5, qPrintable(QString::number(lines)));
}

void TestTamsoType::labelPaintsItsLinesTheSpacingApart()
{
    TamsoLabel label(u"H\nH\nH"_s);
    label.tamsoLeading(13, 1.5);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.resize(40, label.heightForWidth(40));
    const QImage image = label.grab().toImage();

    // The first inked row of each "H".
    QList<int> tops;
    // A line starts where an inked row follows a blank one. An H has ink from top to bottom, so it
    // counts once, and the blank rows between lines reset the flag.
    bool inkAbove = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !inkAbove)
            tops.append(y);
        inkAbove = ink;
    }
    // Checked first because the lines below index tops[1] and tops[2], and QCOMPARE leaves the
    // function on failure. Pixel rows are whole while the pitch is 19.5, hence the tolerance of 1.
    QCOMPARE(tops.size(), 3);
    QVERIFY2(std::abs(tops[1] - tops[0] - 19.5) <= 1, qPrintable(QString::number(tops[1] - tops[0])));
    QVERIFY2(std::abs(tops[2] - tops[0] - 39) <= 1, qPrintable(QString::number(tops[2] - tops[0])));
}

void TestTamsoType::labelIsReadAsItsText()
{
    TamsoLabel label(u"Speak, and the words appear."_s);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), u"Speak, and the words appear."_s);
    // The interface is kept across the change, so its name must be read from the label at the time
    // of asking.
    label.setText(u"Copied"_s);
    QCOMPARE(accessible->text(QAccessible::Name), u"Copied"_s);
}

// The variable must be set before QApplication is constructed, because Qt works out the font DPI
// while starting up. At 96 DPI, 10.5 pixels are 10.5 * 72 / 96 = 7.875 typographic points.
int main(int argc, char** argv)
{
    // Points are pixels at the usual 96 DPI, whatever the machine's screen.
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    TestTamsoType test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestTamsoType.moc"
