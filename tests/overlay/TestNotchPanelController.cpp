// The recording panel's visibility as the dictation controller drives it: a hide
// runs after its delay whatever came meanwhile, and a show during the
// withdrawal keeps the panel on screen.
#include "overlay/NotchPanelController.h"
#include "overlay/OverlayModel.h"
#include "platform/fake/VirtualClock.h"

#include <QTest>

using namespace std::chrono_literals;

class TestNotchPanelController : public QObject
{
    Q_OBJECT

private slots:
    void visibility_data();
    void visibility();
};

void TestNotchPanelController::visibility_data()
{
    QTest::addColumn<int>("hideAfter");
    QTest::addColumn<int>("showAgainAt"); // -1: never
    QTest::addColumn<bool>("showingAtEnd");
    QTest::addColumn<bool>("visibleAtEnd");

    QTest::newRow("hidden at once") << 0 << -1 << false << false;
    QTest::newRow("hidden after its delay") << 2400 << -1 << false << false;
    QTest::newRow("a show before the hide is undone by it") << 2800 << 1000 << false << false;
    QTest::newRow("a show during the withdrawal keeps it up") << 2800 << 3000 << true << true;
}

void TestNotchPanelController::visibility()
{
    QFETCH(int, hideAfter);
    QFETCH(int, showAgainAt);
    QFETCH(bool, showingAtEnd);
    QFETCH(bool, visibleAtEnd);
    VirtualClock clock;
    OverlayModel model(clock);
    NotchPanelController panel(model, clock, clock);
    int now = 0;
    const auto at = [&](int moment) {
        clock.advance(std::chrono::milliseconds(moment - now));
        now = moment;
    };

    panel.show();
    QVERIFY(model.isShowing());
    panel.hide(std::chrono::milliseconds(hideAfter));
    if (showAgainAt >= 0 && showAgainAt < hideAfter) {
        at(showAgainAt);
        panel.show();
    }
    if (hideAfter > 0) {
        at(hideAfter - 1);
        QVERIFY(model.isShowing());
    }
    at(hideAfter);
    QVERIFY(!model.isShowing());
    QCOMPARE(model.revealStart(), clock.now());
    if (showAgainAt > hideAfter) {
        at(showAgainAt);
        panel.show();
    }
    at(10000);
    QCOMPARE(model.isShowing(), showingAtEnd);
    QCOMPARE(panel.isVisible(), visibleAtEnd);
}

QTEST_GUILESS_MAIN(TestNotchPanelController)
#include "TestNotchPanelController.moc"
