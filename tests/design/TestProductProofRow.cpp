/*
 * Drives ProductProofRow with a virtual clock and checks its text, geometry and accessible name.
 * The clock stands still until a test advances it, so the starting figures can be read right after
 * show() and the final ones after 330 ms. Labels are found in the widget tree, by object name for
 * the two changing figures and by text for the fixed parts, and their positions are mapped into
 * the row's coordinates before they are compared.
 */
#include "TestMain.h"
#include "design/FontRegistrar.h"
#include "design/ProductProofRow.h"
#include "design/TamsoType.h"
#include "platform/fake/VirtualClock.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QLabel& figure(const QWidget& row, const QString& name)
{
    // The name must belong to a label in the row, as the result is dereferenced without a check.
    return *row.findChild<QLabel*>(name);
}

// The label showing exactly `text`.
const QLabel* labelShowing(const QWidget& row, const QString& text)
{
    for (const QLabel* label : row.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

qreal baselineOf(const QWidget& row, const QLabel& label)
{
    // Counts on the text starting at the label's top edge, with the baseline one ascent below it.
    return label.mapTo(&row, QPoint(0, 0)).y() + QFontMetricsF(label.font()).ascent();
}

} // namespace

class TestProductProofRow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, so that the font comparisons and metrics use the registered
    // fonts.
    void initTestCase() { FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR)); }

    void countsDownIntoPlace()
    {
        VirtualClock clock;
        ProductProofRow row(false, clock, clock);
        row.resize(480, row.sizeHint().height());
        row.show();
        QCOMPARE(figure(row, u"errorRate"_s).text(), u"100.00"_s);
        QCOMPARE(figure(row, u"latency"_s).text(), u"999 ms"_s);
        clock.advance(330ms);
        QCOMPARE(figure(row, u"errorRate"_s).text(), u"1.25"_s);
        QCOMPARE(figure(row, u"latency"_s).text(), u"200 ms"_s);
        // No callback may stay queued once the figures have landed.
        QCOMPARE(clock.pendingCount(), 0);
        QVERIFY(labelShowing(row, u"EU"_s));
    }

    void sizes_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("cardHeight");
        QTest::addColumn<qreal>("number");
        QTest::addColumn<qreal>("percent");
        QTest::addColumn<qreal>("lessThan");
        QTest::newRow("compact") << true << 62 << 21.0 << 14.0 << 12.0;
        QTest::newRow("regular") << false << 76 << 25.0 << 17.0 << 14.0;
    }

    void sizes()
    {
        QFETCH(bool, compact);
        QFETCH(int, cardHeight);
        QFETCH(qreal, number);
        QFETCH(qreal, percent);
        QFETCH(qreal, lessThan);
        VirtualClock clock;
        ProductProofRow row(compact, clock, clock);
        row.resize(480, row.sizeHint().height());
        row.show();
        QCOMPARE(row.frameRect().height(), cardHeight);
        const QLabel& errorRate = figure(row, u"errorRate"_s);
        const QLabel& latency = figure(row, u"latency"_s);
        const QLabel& percentSign = *labelShowing(row, u"%"_s);
        const QLabel& lessThanSign = *labelShowing(row, u"<"_s);
        QCOMPARE(errorRate.font(), TamsoType::display(number));
        QCOMPARE(latency.font(), TamsoType::display(number));
        QCOMPARE(labelShowing(row, u"EU"_s)->font(), TamsoType::display(number));
        QCOMPARE(percentSign.font(), TamsoType::sans(percent));
        QCOMPARE(lessThanSign.font(), TamsoType::display(lessThan));

        // The signs stand on their figures' baselines, 1 and 5 away from them.
        QVERIFY(std::abs(baselineOf(row, percentSign) - baselineOf(row, errorRate)) <= 0.5);
        QVERIFY(std::abs(baselineOf(row, lessThanSign) - baselineOf(row, latency)) <= 0.5);
        QCOMPARE(percentSign.mapTo(&row, QPoint(0, 0)).x(),
                 errorRate.mapTo(&row, QPoint(errorRate.width() + 1, 0)).x());
        QCOMPARE(latency.mapTo(&row, QPoint(0, 0)).x(),
                 lessThanSign.mapTo(&row, QPoint(lessThanSign.width() + 5, 0)).x());

        // The figure lines stay centred in their columns as the numbers narrow.
        clock.advance(330ms);
        // A label whose text changes only posts a layout request; delivering it here lets the
        // layout settle before positions are read.
        QCoreApplication::sendPostedEvents();
        const int card = row.frameRect().left();
        // Three equal columns share the width less 2: a frame 480 wide gives 159, with the first
        // centre 79 from its left.
        const int columnWidth = (row.frameRect().width() - 2) / 3;
        const QWidget& errorLine = *errorRate.parentWidget();
        const int lineCentre = errorLine.mapTo(&row, errorLine.rect().center()).x();
        QVERIFY2(std::abs(lineCentre - (card + columnWidth / 2)) <= 1, qPrintable(QString::number(lineCentre)));
        // A line stretched across the column would pass the centring check whatever its figures
        // did, so it must be exactly as wide as its hint.
        QCOMPARE(errorLine.width(), errorLine.sizeHint().width());
    }

    void readsAsOneSentence()
    {
        VirtualClock clock;
        ProductProofRow row(true, clock, clock);
        // Labels in a row that was not shown would report themselves invisible anyway, and the
        // loop below would prove nothing.
        row.show();
        // The clock has not moved, so the name must hold the final figures from the start, not
        // those of the countdown.
        QCOMPARE(QAccessible::queryAccessibleInterface(&row)->text(QAccessible::Name),
                 u"1.25 percent benchmark word error rate, under 200 millisecond live streaming, European Union "
                 u"content processing"_s);
        for (QLabel* part : row.findChildren<QLabel*>())
            QVERIFY2(QAccessible::queryAccessibleInterface(part)->state().invisible, qPrintable(part->text()));
    }
};

TAMSO_TEST_MAIN(TestProductProofRow)
#include "TestProductProofRow.moc"
