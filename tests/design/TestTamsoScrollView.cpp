/*
 * Lays out a scroll view at fixed sizes and checks geometry, pixels and scroll range. Two sums
 * recur: the content gets the view's width less the 15 of the bar, and the bar's maximum is the
 * content's height less the view's. settle() has to follow each change of size or content, because
 * the new layout arrives through posted events and the old values would be read otherwise. Colours
 * are blended from the window up, as the view paints them.
 */
#include "ColourBlending.h"
#include "TestMain.h"
#include "design/TamsoLabel.h"
#include "design/TamsoScrollView.h"
#include "design/TamsoScroller.h"

#include <QScrollBar>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

using namespace ColourBlending;

namespace {

// Only the height is fixed, which leaves the width to the scroll view.
QWidget* block(int height)
{
    auto* widget = new QWidget;
    widget->setFixedHeight(height);
    return widget;
}

void settle(TamsoScrollView& view)
{
    // Layouts are not kept up to date for a hidden widget, so the view is shown before the events
    // are delivered.
    view.show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace

class TestTamsoScrollView : public QObject
{
    Q_OBJECT

private slots:
    void shortContentSitsAtTheTop()
    {
        QWidget* content = block(50);
        TamsoScrollView view(content);
        view.resize(300, 200);
        settle(view);
        // 300 less the 15 of the bar; the height stays 50 instead of filling the 200 of the view.
        QCOMPARE(content->geometry(), QRect(0, 0, 285, 50));
        const QScrollBar& bar = *view.verticalScrollBar();
        // The bar keeps its place even with nothing to scroll, so the content's width does not
        // depend on its height.
        QVERIFY(bar.isVisible());
        QCOMPARE(QRect(bar.mapTo(&view, QPoint(0, 0)), bar.size()), QRect(285, 0, 15, 200));
        QCOMPARE(bar.maximum(), 0);

        // Transparent below the content; the slot shows, the knob does not.
        const QImage image = view.grab().toImage();
        const QColor window = view.palette().color(QPalette::Window);
        QCOMPARE(image.pixelColor(100, 150), window);
        const QColor slot = over(window, TamsoScroller::slotColour());
        for (const QPoint point : {QPoint(286, 5), QPoint(292, 5), QPoint(292, 100), QPoint(299, 199)})
            QVERIFY(isNear(image.pixelColor(point), slot));
    }

    void tallContentShowsTheGoldKnob()
    {
        TamsoScrollView view(block(800));
        view.resize(300, 200);
        settle(view);
        QScrollBar& bar = *view.verticalScrollBar();
        QVERIFY(bar.maximum() > 0);
        QCOMPARE(bar.maximum(), 600);

        const QImage image = view.grab().toImage();
        const QColor window = view.palette().color(QPalette::Window);
        const QColor slot = over(window, TamsoScroller::slotColour());
        // The knob lies on the slot, so it is blended with the slot's colour and not with the
        // window's.
        const QColor knob = over(slot, TamsoScroller::knobColour());
        // The knob, a quarter of the bar long, inset 4.5 on both sides of the 15-wide slot.
        for (const QPoint point : {QPoint(290, 2), QPoint(292, 25), QPoint(294, 47)})
            QVERIFY2(isNear(image.pixelColor(point), knob), qPrintable(image.pixelColor(point).name()));
        // Just left and right of the knob, then below it: 200 of 800 points are in view, so the
        // knob is 200 / 4 = 50 long and ends above 53.
        for (const QPoint point : {QPoint(288, 25), QPoint(296, 25), QPoint(292, 53), QPoint(292, 150)})
            QVERIFY2(isNear(image.pixelColor(point), slot), qPrintable(image.pixelColor(point).name()));
        // The knob spans 289.5 to 295.5, so the columns 289 and 295 are half covered and show a
        // mix of both colours.
        for (const int edge : {289, 295})
            QVERIFY(image.pixelColor(edge, 25) != slot && image.pixelColor(edge, 25) != knob);

        // The knob takes the pointer where it is drawn and drags the content.
        const QPoint onKnob = bar.mapFrom(&view, QPoint(292, 25));
        // The events go straight to the bar, so the point has been mapped from the view: 292 there
        // is 7 in the bar.
        QTest::mousePress(&bar, Qt::LeftButton, {}, onKnob);
        QVERIFY(bar.isSliderDown());
        QTest::mouseMove(&bar, onKnob + QPoint(0, 50));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, onKnob + QPoint(0, 50));
        // The knob has 200 − 50 = 150 points to travel for a range of 600, so a drag of 50 scrolls
        // by 200.
        QCOMPARE(bar.value(), 200);
    }

    void contentChangesKeepThePosition()
    {
        QWidget* content = block(800);
        TamsoScrollView view(content);
        view.resize(300, 200);
        settle(view);
        QScrollBar& bar = *view.verticalScrollBar();
        bar.setValue(150);

        // Taller content extends the range to 1200 − 200 and leaves the position alone.
        content->setFixedHeight(1200);
        settle(view);
        QCOMPARE(bar.maximum(), 1000);
        QCOMPARE(bar.value(), 150);
        // The range shrinks to 300, which still includes 150; a maximum below the position would
        // have clamped it.
        content->setFixedHeight(500);
        settle(view);
        QCOMPARE(bar.maximum(), 300);
        QCOMPARE(bar.value(), 150);

        view.setContent(block(900));
        settle(view);
        QCOMPARE(bar.maximum(), 700);
        QCOMPARE(bar.value(), 150);
        // The bar's value alone would not show that the new content was moved. Its origin must be
        // 150 above the viewport.
        QCOMPARE(view.content()->mapTo(view.viewport(), QPoint(0, 0)), QPoint(0, -150));
    }

    void contentWrapsToTheWidthAndNeverScrollsSideways()
    {
        auto* text = new TamsoLabel(u"Words are typed into the app you were in while you speak. "_s.repeated(20));
        TamsoScrollView view(text);
        view.resize(400, 200);
        settle(view);
        QCOMPARE(text->width(), 385);
        QCOMPARE(text->height(), text->heightForWidth(385));
        const int wide = view.verticalScrollBar()->maximum();

        view.resize(250, 200);
        settle(view);
        QCOMPARE(text->width(), 235);
        QCOMPARE(text->height(), text->heightForWidth(235));
        // Narrower text breaks into more lines and gets taller, so there is more to scroll.
        QVERIFY(view.verticalScrollBar()->maximum() > wide);

        // Content that insists on more width is cut at the edge, never scrolled sideways.
        QWidget* broad = block(100);
        broad->setMinimumWidth(1000);
        view.setContent(broad);
        settle(view);
        // It is the view's own widget that is held to 250 − 15, whatever minimum the content sets.
        QCOMPARE(view.widget()->width(), 235);
        // A hidden bar could still be scrolled by other means, so its range has to be empty as
        // well.
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
        QVERIFY(!view.horizontalScrollBar()->isVisible());
    }
};

TAMSO_TEST_MAIN(TestTamsoScrollView)
#include "TestTamsoScrollView.moc"
