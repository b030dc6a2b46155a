/*
 * Checks a row of three figures (words, time saved, pace) made from a word total and the seconds
 * spent dictating. Each test gives the row a virtual clock, shows it and looks up its labels by
 * object name, so clock.advance() steps the counting animation and nothing waits for real time.
 * Totals, the count itself, the accessible name and the pixel layout are checked in turn. Fonts
 * and locale are set once before the tests, because texts and sizes depend on them.
 */
#include "TestMain.h"
#include "design/FontRegistrar.h"
#include "design/GridFrame.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "design/UsageStatsRow.h"
#include "platform/fake/VirtualClock.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString shown(const QWidget& row, const QString& column)
{
    // A column without a label yields a text that no test expects, so a renamed label fails a
    // comparison instead of dereferencing null.
    const auto* label = row.findChild<QLabel*>(column);
    return label ? label->text() : u"(missing)"_s;
}

} // namespace

class TestUsageStatsRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
        // The C locale groups nothing: grouping is checked in American English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void countsToItsTotals_data()
    {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr double infinity = std::numeric_limits<double>::infinity();
        // As a double this rounds up to 2^63, hence the final 8 in the expected words. Over 30
        // seconds the pace is twice that, 2^64.
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        QTest::addColumn<qint64>("words");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("wordsText");
        QTest::addColumn<QString>("savedText");
        QTest::addColumn<QString>("paceText");
        QTest::newRow("nothing yet") << qint64(0) << 0.0 << u"0"_s << u"<1 min"_s << u"–"_s;
        // 380 words in 10 minutes save nothing, so typing counts as 38 words a minute. In the next
        // row 3,800 words are 100 minutes of typing less 20 of speaking: 80 minutes, or 1.3 h.
        QTest::newRow("as fast as typing") << qint64(380) << 600.0 << u"380"_s << u"<1 min"_s << u"38"_s;
        QTest::newRow("hours") << qint64(3800) << 1200.0 << u"3,800"_s << u"1.3 h"_s << u"190"_s;
        // 60 − 0.4 = 59.6 minutes. The unit is chosen before rounding, so this reads 60 min and
        // not 1.0 h.
        QTest::newRow("59.6 minutes") << qint64(2280) << 24.0 << u"2,280"_s << u"60 min"_s << u"–"_s;
        QTest::newRow("29 seconds") << qint64(100) << 29.0 << u"100"_s << u"2 min"_s << u"–"_s;
        // A pace is shown from 30 seconds on: 100 words in half a minute are 200 a minute. One
        // second less still gives the dash.
        QTest::newRow("30 seconds") << qint64(100) << 30.0 << u"100"_s << u"2 min"_s << u"200"_s;
        // 75 minutes are 1.25 h, a tie that printf rounds to even.
        QTest::newRow("a tie") << qint64(2850) << 0.0 << u"2,850"_s << u"1.2 h"_s << u"–"_s;
        // Totals from a hand-edited file: what is not a number counts as 0.
        QTest::newRow("seconds not a number") << qint64(380) << nan << u"380"_s << u"10 min"_s << u"–"_s;
        QTest::newRow("infinite seconds") << qint64(380) << infinity << u"380"_s << u"10 min"_s << u"–"_s;
        QTest::newRow("seconds below every number") << qint64(380) << -infinity << u"380"_s << u"10 min"_s << u"–"_s;
        // Beyond every integer type: written out, never squeezed through one.
        QTest::newRow("the most words") << most << 30.0 << u"9,223,372,036,854,775,808"_s << u"4045338612655603.0 h"_s
                                        << u"18446744073709551616"_s;
        // The pace is −2^63 / 10. It ends in 632 because doubles of that size lie 128 apart.
        QTest::newRow("the fewest words")
            << least << 600.0 << u"-9,223,372,036,854,775,808"_s << u"<1 min"_s << u"-922337203685477632"_s;
    }

    void countsToItsTotals()
    {
        QFETCH(qint64, words);
        QFETCH(double, seconds);
        QFETCH(QString, wordsText);
        QFETCH(QString, savedText);
        QFETCH(QString, paceText);
        VirtualClock clock;
        UsageStatsRow row(words, seconds, clock, clock);
        row.resize(400, row.sizeHint().height());
        row.show();
        // Longer than the whole count, which is over after 330 ms, so the labels hold their
        // totals.
        clock.advance(1s);
        QCOMPARE(shown(row, u"words"_s), wordsText);
        QCOMPARE(shown(row, u"saved"_s), savedText);
        QCOMPARE(shown(row, u"pace"_s), paceText);
    }

    void countsFromZero()
    {
        VirtualClock clock;
        UsageStatsRow row(3800, 1200, clock, clock);
        row.show();
        QCOMPARE(shown(row, u"words"_s), u"0"_s);
        QCOMPARE(shown(row, u"saved"_s), u"<1 min"_s);
        QCOMPARE(shown(row, u"pace"_s), u"0"_s);
        clock.advance(99ms);
        // 1 − 0.67³ of the way at the third tick.
        QCOMPARE(shown(row, u"words"_s), u"2,657"_s);
        clock.advance(231ms);
        QCOMPARE(shown(row, u"words"_s), u"3,800"_s);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void readsAsOneSentence()
    {
        VirtualClock clock;
        UsageStatsRow row(3800, 1200, clock, clock);
        row.show();
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
        // The clock has not moved and the labels still read 0, so the name has to come from the
        // total.
        QCOMPARE(element->text(QAccessible::Name), u"3,800 words dictated"_s);
        for (QLabel* part : row.findChildren<QLabel*>())
            QVERIFY2(QAccessible::queryAccessibleInterface(part)->state().invisible, qPrintable(part->text()));
    }

    void threeEqualColumnsBetweenDividers()
    {
        VirtualClock clock;
        UsageStatsRow row(3800, 1200, clock, clock);
        // A card 302 wide: three columns of 100 and two dividers.
        row.resize(302 + 2 * GridFrame::gutter, row.sizeHint().height());
        row.show();
        QCOMPARE(row.frameRect().height(), 62);
        QCOMPARE(row.height(), 62 + 2 * GridFrame::gutter);
        const QRect card = row.frameRect();
        int column = 0;
        for (const QString& name : {u"words"_s, u"saved"_s, u"pace"_s}) {
            const QLabel* figure = row.findChild<QLabel*>(name);
            QCOMPARE(figure->font(), TamsoType::display(21));
            const QPoint centre = figure->mapTo(&row, figure->rect().center());
            // Columns repeat every 101 pixels, 100 and a divider, which puts the centres 50, 151
            // and 252 from the card's left edge. One pixel is allowed for rounding to whole
            // pixels.
            QVERIFY2(std::abs(centre.x() - (card.left() + column * 101 + 50)) <= 1, qPrintable(name));
            ++column;
        }

        const QImage image = row.grab().toImage();
        const QColor border(TamsoPalette::border().rgb());
        const QColor surface(TamsoPalette::surface().rgb());
        for (const int x : {card.left() + 100, card.left() + 201}) {
            // A divider starts 14 pixels below the card's top and stops as far above its bottom,
            // so offset 13 is still surface. The pixels on either side show that it is one pixel
            // wide.
            QCOMPARE(image.pixelColor(x, card.top() + 14), border);
            QCOMPARE(image.pixelColor(x, card.bottom() - 14), border);
            QCOMPARE(image.pixelColor(x, card.top() + 13), surface);
            QCOMPARE(image.pixelColor(x, card.bottom() - 13), surface);
            QCOMPARE(image.pixelColor(x - 1, card.top() + 20), surface);
            QCOMPARE(image.pixelColor(x + 1, card.top() + 20), surface);
        }
    }
};

TAMSO_TEST_MAIN(TestUsageStatsRow)
#include "TestUsageStatsRow.moc"
