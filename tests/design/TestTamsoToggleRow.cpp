/*
 * Lays out TamsoToggleRow on its own and inside a QVBoxLayout and checks where its title, detail
 * and switch land. partsOf finds these children by type, layOut gives the row its height for a
 * width, and titleBaseline and lineCount derive text measures from the labels' geometry. Further
 * tests follow a click on the switch to the row's toggleRequested and on to setOn, and a detail
 * changed later to the new row height.
 */
#include "ControlEvents.h"
#include "TestMain.h"
#include "design/FontRegistrar.h"
#include "design/TamsoLabel.h"
#include "design/TamsoSwitch.h"
#include "design/TamsoToggleRow.h"
#include "design/TamsoType.h"
#include "platform/fake/VirtualClock.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString longDetail = u"Words are typed into the app you were in while you speak, and the rest is "
                           u"pasted when you stop. Turn it off to copy the text instead."_s;

// Borrowed pointers: the children belong to the row, so a Parts may not be used after the row is
// gone. detail is null in a row made without one.
struct Parts
{
    TamsoLabel* title;
    TamsoLabel* detail;
    TamsoSwitch* toggle;
};

// The first label found is taken as the title and the second as the detail, so this depends on the
// order of the row's children. QList::value returns null past the end instead of asserting, which
// is how a missing detail shows up.
Parts partsOf(const TamsoToggleRow& row)
{
    const QList<TamsoLabel*> labels = row.findChildren<TamsoLabel*>();
    return {labels.value(0), labels.value(1), row.findChild<TamsoSwitch*>()};
}

void layOut(TamsoToggleRow& row, int width)
{
    row.resize(width, row.heightForWidth(width));
    row.show();
}

qreal titleBaseline(const Parts& parts)
{
    return parts.title->y() + QFontMetricsF(parts.title->font()).ascent();
}

// Estimates the lines from the label's height. Spacing added between lines makes the quotient a
// little too large, and rounding absorbs that for the few lines used here.
int lineCount(const TamsoLabel& label)
{
    const QFontMetricsF metrics(label.font());
    return int(std::round(label.height() / metrics.lineSpacing()));
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class TestTamsoToggleRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR)); }

    void switchSitsOnTheTitlesBaseline_data()
    {
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::addColumn<int>("detailLines");
        QTest::newRow("no detail") << std::optional<QString>() << 0;
        QTest::newRow("one line") << std::optional<QString>(u"Type as you speak."_s) << 1;
        QTest::newRow("three lines") << std::optional<QString>(longDetail) << 3;
    }

    void switchSitsOnTheTitlesBaseline()
    {
        QFETCH(std::optional<QString>, detail);
        QFETCH(int, detailLines);
        VirtualClock clock;
        TamsoToggleRow row(u"Insert automatically"_s, detail, true, true, clock, clock);
        layOut(row, 400);
        const Parts parts = partsOf(row);
        QVERIFY(parts.title && parts.toggle);
        QCOMPARE(parts.detail != nullptr, detail.has_value());

        const QRect toggle = parts.toggle->geometry();
        QCOMPARE(toggle.size(), QSize(44, 22));
        // QRect::right and bottom name the last pixel, so 399 is flush with a width of 400, and
        // bottom needs the + 1 to become an edge. That edge belongs 6 below the title's baseline;
        // half a pixel is allowed because the baseline can be fractional while widgets sit on
        // whole pixels.
        QCOMPARE(toggle.right(), 399);
        QVERIFY(std::abs(toggle.bottom() + 1 - (titleBaseline(parts) + 6)) <= 0.5);
        QCOMPARE(std::min(toggle.top(), parts.title->y()), 0);
        if (!detail) {
            // One line high: the switch is the taller part.
            QCOMPARE(row.height(), 22);
            return;
        }
        QCOMPARE(parts.detail->y(), parts.title->geometry().bottom() + 1 + 3);
        QCOMPARE(lineCount(*parts.detail), detailLines);
        QCOMPARE(row.height(), parts.detail->geometry().bottom() + 1);
    }

    void textKeepsFortyFromTheSwitch()
    {
        VirtualClock clock;
        TamsoToggleRow row(u"Pause music while dictating and keep it paused"_s, longDetail, false, true, clock, clock);
        layOut(row, 300);
        const Parts parts = partsOf(row);
        // At width 300 with the 44-wide switch flush right, the switch starts at 256, so title and
        // detail must both end at 216.
        for (const TamsoLabel* text : {parts.title, parts.detail})
            QCOMPARE(parts.toggle->x() - (text->x() + text->width()), 40);
        QVERIFY(lineCount(*parts.title) >= 2);
    }

    void aLayoutGivesItTheWrappedHeight()
    {
        VirtualClock clock;
        QWidget page;
        auto* stack = new QVBoxLayout(&page);
        auto* row = new TamsoToggleRow(u"Insert automatically"_s, longDetail, true, true, clock, clock);
        stack->addWidget(row);
        // The stretch takes the spare height of the 400-high page; without it the row could be
        // given more than its wrapped height.
        stack->addStretch();
        page.resize(320, 400);
        page.show();
        QCOMPARE(row->height(), row->heightForWidth(row->width()));
        QVERIFY(lineCount(*partsOf(*row).detail) >= 3);
        QCOMPARE(row->height(), partsOf(*row).detail->geometry().bottom() + 1);
    }

    // A detail that follows the row's value: the row takes the new text's
    // height in its layout, and a row made without one stays without.
    void aNewDetailWrapsAndResizes()
    {
        VirtualClock clock;
        QWidget page;
        auto* stack = new QVBoxLayout(&page);
        auto* row = new TamsoToggleRow(u"Language lock"_s, u"A hint."_s, false, true, clock, clock);
        auto* bare = new TamsoToggleRow(u"Compact"_s, std::nullopt, false, true, clock, clock);
        stack->addWidget(row);
        stack->addWidget(bare);
        stack->addStretch();
        page.resize(320, 400);
        page.show();
        QCOMPARE(lineCount(*partsOf(*row).detail), 1);

        row->setDetail(longDetail);
        bare->setDetail(longDetail);
        // The layout reacts to the new text through posted events, so these have to be delivered
        // before the geometry is read.
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        QCOMPARE(row->detail(), std::optional<QString>(longDetail));
        QVERIFY(lineCount(*partsOf(*row).detail) >= 3);
        QCOMPARE(row->height(), partsOf(*row).detail->geometry().bottom() + 1);
        QCOMPARE(partsOf(*row).toggle->accessibleDescription(), longDetail);
        QCOMPARE(bare->detail(), std::nullopt);
        QCOMPARE(bare->findChildren<TamsoLabel*>().size(), 1);
    }

    void disablingDimsOnlyTheSwitch()
    {
        VirtualClock clock;
        TamsoToggleRow enabled(u"Caret glow"_s, u"Light up where the words go."_s, false, true, clock, clock);
        TamsoToggleRow disabled(u"Caret glow"_s, u"Light up where the words go."_s, false, false, clock, clock);
        layOut(enabled, 320);
        layOut(disabled, 320);
        const Parts parts = partsOf(disabled);
        QCOMPARE(parts.toggle->opacity(), TamsoSwitch::disabledOpacity);
        QCOMPARE(partsOf(enabled).toggle->opacity(), 1.0);

        const QImage shown = enabled.grab().toImage();
        const QImage dimmed = disabled.grab().toImage();
        // Both rows have the same texts and width, so the labels' areas can be compared pixel by
        // pixel. The switch's area must differ, which shows that the rows really were drawn in
        // different states.
        for (const TamsoLabel* text : {parts.title, parts.detail})
            QCOMPARE(dimmed.copy(text->geometry()), shown.copy(text->geometry()));
        QVERIFY(dimmed.copy(parts.toggle->geometry()) != shown.copy(parts.toggle->geometry()));
    }

    void aClickAsksTheModel()
    {
        VirtualClock clock;
        TamsoToggleRow row(u"Sounds"_s, std::nullopt, false, true, clock, clock);
        layOut(row, 300);
        QSignalSpy requests(&row, &TamsoToggleRow::toggleRequested);
        TamsoSwitch& toggle = *partsOf(row).toggle;
        ControlEvents::click(toggle, QPointF(22, 11));
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toBool(), true);
        // Time alone must not turn the row: the request asked for true, but the row waits for
        // setOn, after which the thumb runs to its on position of 27.
        clock.advance(1s);
        QVERIFY(!row.isOn());

        // The model takes it.
        row.setOn(true);
        clock.advance(1s);
        QVERIFY(row.isOn());
        QCOMPARE(toggle.thumbX(), 27.0);
        QCOMPARE(toggle.accessibleName(), u"Sounds"_s);
    }
};

TAMSO_TEST_MAIN(TestTamsoToggleRow)
#include "TestTamsoToggleRow.moc"
