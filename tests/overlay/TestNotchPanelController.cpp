// The recording panel's controller on fakes: where it shows the window, how a
// hide withdraws it, and how a dragged window settles onto an anchor.
#include "InMemorySettings.h"
#include "PanelFakes.h"
#include "TestMain.h"
#include "insertion/InsertionProbe.h"
#include "insertion/ProbeLog.h"
#include "overlay/NotchPanelController.h"
#include "overlay/OverlayModel.h"
#include "platform/fake/FakeWindowSystem.h"
#include "platform/fake/VirtualClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives the panel controller on fakes and a virtual clock, so placing, hiding and settling can be
// checked to the millisecond without a display. Tests change the settings, screens, pointer or
// window through this fixture, move time with at(), and read the result from the window's frame,
// the model, the saved anchor and the probe log. A show places the window and, like a drag, sets
// off a settle check shortly afterwards. Tests about dragging therefore mostly step to 200 ms
// first, to get past the check that belongs to the show.
struct Fixture
{
    // The probe is switched on because the tests read the settle steps from its log. The panel is
    // made last, once an application is in front and everything passed to it exists.
    Fixture()
    {
        probe.enable();
        windows.addApplication({42, 0x42, u"Editor"_s});
        windows.bringToFront(42, false);
        panel = fakes.make(model, settings, windows, probe, probeLog, clock);
    }

    FakePanelWindow& window() { return *fakes.window; }
    // Moves virtual time on to `moment`, counted from the fixture's start.
    void at(std::chrono::milliseconds moment)
    {
        // The clock takes a step, not a moment: at(1000ms) after at(200ms) advances it by 800 ms.
        // Moments must therefore not go backwards within a test.
        clock.advance(moment - elapsed);
        elapsed = moment;
    }
    QStringList logLines() const
    {
        QFile file(probeLog.filePath());
        // The log file need not exist yet, so failing to open it counts as no lines.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir logs;
    VirtualClock clock;
    std::chrono::milliseconds elapsed {0};
    InMemorySettings stored;
    InMemoryUserDefaults& defaults = stored.defaults;
    SettingsStore& settings = stored.settings;
    FakeWindowSystem windows {clock, 1};
    InsertionProbe probe;
    ProbeLog probeLog {logs.filePath(u"caret-probe.log"_s)};
    OverlayModel model {clock};
    PanelFakes fakes;
    // Declared last and so destroyed first, while the clock, model and settings it was made with
    // are still alive.
    std::unique_ptr<NotchPanelController> panel;
};

} // namespace

class TestNotchPanelController : public QObject
{
    Q_OBJECT

private slots:
    void showPlacesAtTheSavedAnchor_data();
    void showPlacesAtTheSavedAnchor();
    void showOnTheScreenOfTheWindowInFront();
    void noScreenShowsNothing();
    void halfPixelCentreSettlesWithoutMoving();
    void hideAndShow_data();
    void hideAndShow();
    void lateHideOfAnEarlierFailureKeepsTheNewPanel();
    void dragSettlesAfterRelease();
    void dragEndingOnAnAnchorSavesWithoutMoving();
    void settlesOnTheScreenHoldingThePanel();
    void snapThatMissesIsNotRepeated();
    void nothingIsLoggedWithTheProbeOff();
    void compositorIsAskedAtEveryShow();
};

void TestNotchPanelController::showPlacesAtTheSavedAnchor_data()
{
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("offer");
    QTest::addColumn<QRect>("frame");

    // The centre of the frame is 765 + 390 / 2 = 960. In the rows below, the offer adds 44 pixels
    // of height (216 to 260, 104 to 148), and at the bottom it grows upwards: 958 + 104 and 914 +
    // 148 both end at 1062.
    QTest::newRow("top centre, full") << u"topCenter"_s << false << false << QRect(765, 13, 390, 216);
    QTest::newRow("top left, full with offer") << u"topLeft"_s << false << true << QRect(18, 13, 390, 260);
    QTest::newRow("bottom right, compact") << u"bottomRight"_s << true << false << QRect(1602, 958, 300, 104);
    QTest::newRow("bottom centre, compact with offer")
        << u"bottomCenter"_s << true << true << QRect(810, 914, 300, 148);
}

void TestNotchPanelController::showPlacesAtTheSavedAnchor()
{
    QFETCH(QString, anchor);
    QFETCH(bool, compact);
    QFETCH(bool, offer);
    QFETCH(QRect, frame);
    Fixture f;
    f.settings.setOverlayAnchor(*OverlayAnchor::fromRawValue(anchor));
    f.settings.setOverlayCompact(compact);
    f.model.setShowSwitchMic(offer);

    f.panel->show();
    QCOMPARE(f.window().frame(), frame);
    QVERIFY(f.window().isVisible());
    QVERIFY(f.model.isShowing());
    // Exact equality works because virtual time stands still between show() and this line.
    QCOMPARE(f.model.revealStart(), f.clock.now());
}

void TestNotchPanelController::showOnTheScreenOfTheWindowInFront()
{
    Fixture f;
    f.fakes.screens.attached.append({QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)});
    f.windows.frontWindowFrame = QRect(2200, 300, 600, 400);
    f.panel->show();
    // Centred on the second screen: 1920 + (1280 - 390) / 2 = 2365. The top lies 14 pixels above
    // that screen's upper edge.
    QCOMPARE(f.window().frame().topLeft(), QPoint(2365, -14));

    // No window in front: the primary screen.
    f.windows.bringToFront(std::nullopt, false);
    // The panel is still up from the first show, so this also checks that showing again moves a
    // visible window to another screen.
    f.panel->show();
    QCOMPARE(f.window().frame().topLeft(), QPoint(765, 13));
}

void TestNotchPanelController::noScreenShowsNothing()
{
    Fixture f;
    // The screens go away after the panel was made, so it is show() itself that has to cope with
    // an empty list.
    f.fakes.screens.attached.clear();
    f.panel->show();
    QVERIFY(!f.window().isVisible());
    QVERIFY(!f.model.isShowing());
}

void TestNotchPanelController::halfPixelCentreSettlesWithoutMoving()
{
    // 1365 wide: the centred origin is 487.5; the window sits at a whole pixel,
    // and the settle its own placing sets off finds it there.
    Fixture f;
    f.fakes.screens.attached = {{QRect(0, 0, 1365, 768), QRect(0, 0, 1365, 768)}};
    f.panel->show();
    QCOMPARE(f.window().frame().topLeft(), QPoint(488, -14));
    // Counted after the show, so that the placing itself is left out and only a move made by the
    // settle would raise it.
    const int changes = f.window().frameChanges;
    f.at(1000ms);
    QCOMPARE(f.window().frameChanges, changes);
    QVERIFY(!f.panel->isSettling());
    QCOMPARE(f.logLines(), QStringList {u"SETTLE from=(488.0, -14.0) -> topCenter"_s});
}

void TestNotchPanelController::hideAndShow_data()
{
    QTest::addColumn<int>("hideAfter");
    QTest::addColumn<int>("showAgainAt"); // -1: never
    QTest::addColumn<int>("withdrawnAt"); // -1: stays
    QTest::addColumn<int>("orderedOutAt"); // -1: stays

    // Withdrawing and ordering out are two steps 470 ms apart: the model stops showing at the
    // hide's moment, and the window disappears only after that, at 0 + 470 here and 2400 + 470 in
    // the next row.
    QTest::newRow("at once") << 0 << -1 << 0 << 470;
    QTest::newRow("after a failed insertion") << 2400 << -1 << 2400 << 2870;
    // The show at 300 ms falls between the two steps, so the model shows again and the pending
    // ordering out at 470 ms must not happen.
    QTest::newRow("a show during the withdrawal keeps it up") << 0 << 300 << 0 << -1;
    QTest::newRow("a show before the hide keeps it up") << 2800 << 1000 << -1 << -1;
    QTest::newRow("a show in the same turn keeps it up") << 0 << 0 << -1 << -1;
}

void TestNotchPanelController::hideAndShow()
{
    QFETCH(int, hideAfter);
    QFETCH(int, showAgainAt);
    QFETCH(int, withdrawnAt);
    QFETCH(int, orderedOutAt);
    Fixture f;
    f.panel->show();
    f.panel->hide(std::chrono::milliseconds(hideAfter));
    // Nothing happens before the next turn of the event loop.
    QVERIFY(f.model.isShowing());
    // This show has to come before the clock is touched, so that it meets the hide while it is
    // still waiting for its turn. The loop skips moment 0 for the same reason, or the panel would
    // be shown twice.
    if (showAgainAt == 0)
        f.panel->show();

    // Checks both states every 10 ms and not just at the end, so a short flicker or a step that
    // comes early or late is caught. The expected moments are multiples of 10 and fall on the
    // grid.
    for (int moment = 0; moment <= 4000; moment += 10) {
        f.at(std::chrono::milliseconds(moment));
        if (moment == showAgainAt && moment > 0)
            f.panel->show();
        // A later show ends the withdrawal. With the hide at 0 and the show at 300, the model is
        // expected hidden from 0 to 290 and showing from 300 on, as the show is made before the
        // check.
        const bool withdrawn = withdrawnAt >= 0 && moment >= withdrawnAt && (showAgainAt < 0 || moment < showAgainAt);
        QVERIFY2(f.model.isShowing() == !withdrawn, qPrintable(u"at %1 ms"_s.arg(moment)));
        const bool out = orderedOutAt >= 0 && moment >= orderedOutAt;
        QVERIFY2(f.window().isVisible() == !out, qPrintable(u"at %1 ms"_s.arg(moment)));
    }
}

void TestNotchPanelController::lateHideOfAnEarlierFailureKeepsTheNewPanel()
{
    // A failure hides 2.8 s later; a dictation started at 1 s shows the panel
    // again and must keep it while it listens.
    Fixture f;
    f.panel->show();
    f.panel->hide(2800ms);
    f.at(1000ms);
    f.panel->show();
    const QDateTime shownAt = f.model.revealStart();
    // Past 2800 + 470 = 3270 ms, when the old hide would have ordered the window out. The
    // unchanged reveal start shows that the panel was not hidden and revealed again in between.
    f.at(3300ms);
    QVERIFY(f.model.isShowing());
    QCOMPARE(f.model.revealStart(), shownAt);
    QVERIFY(f.window().isVisible());
    f.at(4000ms);
    QVERIFY(f.model.isShowing());
    QVERIFY(f.window().isVisible());
    // Its own hide still works.
    f.panel->hide(0ms);
    // The new hide starts at 4000 ms and is complete at 4470 ms.
    f.at(4480ms);
    QVERIFY(!f.model.isShowing());
    QVERIFY(!f.window().isVisible());
}

void TestNotchPanelController::dragSettlesAfterRelease()
{
    Fixture f;
    f.panel->show();
    f.at(200ms);
    // The show's own settle has already been logged by now; the count lets the checks below look
    // only at lines the drag adds.
    const int lines = f.logLines().size();

    // Dragged left and held still with the button down: no settle.
    f.fakes.pointer.leftButtonPressed = true;
    f.window().dragTo({300, 40});
    f.at(250ms);
    f.window().dragTo({120, 13});
    f.at(1000ms);
    QCOMPARE(f.window().frame().topLeft(), QPoint(120, 13));
    QCOMPARE(f.logLines().size(), lines);
    QVERIFY(!f.panel->isSettling());

    // Let go: the mouse-up settles at once and animates to the anchor.
    f.fakes.pointer.leftButtonPressed = false;
    f.window().releaseLeftButton();
    QVERIFY(f.panel->isSettling());
    // The anchor is saved when the settle starts, before the window has moved: no time has passed
    // since the release.
    QCOMPARE(f.settings.overlayAnchor(), OverlayAnchor(OverlayAnchor::TopLeft));
    QCOMPARE(f.defaults.object(u"overlay.anchor"_s), std::optional<DefaultsValue>(u"topLeft"_s));
    f.at(1100ms);
    const QPoint halfway = f.window().frame().topLeft();
    // Strictly between start and target, which shows that the window glides and does not jump.
    QVERIFY2(halfway.x() > 18 && halfway.x() < 120, qPrintable(QString::number(halfway.x())));
    f.at(1250ms);
    QCOMPARE(f.window().frame().topLeft(), QPoint(18, 13));
    // The moves of the animation end in skipped checks; isSettling lasts 0.3 s past the landing.
    f.at(1400ms);
    QVERIFY(f.panel->isSettling());
    f.at(2000ms);
    QVERIFY(!f.panel->isSettling());

    const QStringList logged = f.logLines().mid(lines);
    QCOMPARE(logged.value(0), u"SETTLE mouseUp on panel"_s);
    QCOMPARE(logged.value(1), u"SETTLE from=(120.0, 13.0) -> topLeft"_s);
    QCOMPARE(logged.value(2), u"SETTLE landed at (18.0, 13.0) (wanted (18.0, 13.0))"_s);
    QCOMPARE(logged.mid(3), QStringList(logged.size() - 3, u"SETTLE skipped isSettling=true visible=true"_s));
    // Needed beside the comparison above, which would also pass with two empty lists if no check
    // had been skipped.
    QVERIFY(logged.size() > 3);

    // A later check finds it on its anchor: saved again, not moved.
    const int changes = f.window().frameChanges;
    f.window().releaseLeftButton();
    QCOMPARE(f.logLines().constLast(), u"SETTLE from=(18.0, 13.0) -> topLeft"_s);
    QCOMPARE(f.window().frameChanges, changes);
}

void TestNotchPanelController::dragEndingOnAnAnchorSavesWithoutMoving()
{
    // No mouse-up reaches us (released outside); the check 0.12 s after the
    // last move settles.
    Fixture f;
    f.panel->show();
    f.at(200ms);
    f.fakes.pointer.leftButtonPressed = true;
    f.window().dragTo({1000, 500});
    f.at(300ms);
    // Exactly the bottom right anchor: 1512 + 390 is 18 short of 1920, and 846 + 216 gives the
    // same bottom edge of 1062 as in the placing rows.
    f.window().dragTo({1512, 846});
    f.fakes.pointer.leftButtonPressed = false;
    const int changes = f.window().frameChanges;
    // The move at 300 ms makes the check due at 420 ms. The anchor being unchanged here also shows
    // that the earlier move at 200 ms does not settle at 320 ms, although the button is up by
    // then.
    f.at(419ms);
    QCOMPARE(f.settings.overlayAnchor(), OverlayAnchor(OverlayAnchor::TopCenter));
    f.at(420ms);
    QCOMPARE(f.settings.overlayAnchor(), OverlayAnchor(OverlayAnchor::BottomRight));
    f.at(1000ms);
    QCOMPARE(f.window().frameChanges, changes);
    QVERIFY(!f.panel->isSettling());
    QCOMPARE(f.logLines().constLast(), u"SETTLE from=(1512.0, 846.0) -> bottomRight"_s);
}

void TestNotchPanelController::settlesOnTheScreenHoldingThePanel()
{
    Fixture f;
    f.fakes.screens.attached.append({QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)});
    f.panel->show();
    f.at(200ms);
    f.window().dragTo({2700, 700});
    f.window().releaseLeftButton();
    f.at(1000ms);
    // Measured on the second screen, which ends at 3200 and 1024: 3200 - 18 - 390 = 2792 and 1024
    // - 18 - 216 = 790.
    QCOMPARE(f.window().frame().topLeft(), QPoint(2792, 790));
    QCOMPARE(f.settings.overlayAnchor(), OverlayAnchor(OverlayAnchor::BottomRight));
}

void TestNotchPanelController::snapThatMissesIsNotRepeated()
{
    // Something keeps the window 50 pixels from the left: the snap lands short
    // and says so, and later settles from there do not chase the anchor again.
    Fixture f;
    f.panel->show();
    f.at(200ms);
    f.window().leftLimit = 50;
    f.window().dragTo({120, 13});
    f.window().releaseLeftButton();
    f.at(1000ms);
    QCOMPARE(f.window().frame().topLeft(), QPoint(50, 13));
    QVERIFY(f.logLines().contains(u"SETTLE landed at (50.0, 13.0) (wanted (18.0, 13.0))"_s));
    QVERIFY(!f.panel->isSettling());

    const int changes = f.window().frameChanges;
    f.window().releaseLeftButton();
    f.at(2000ms);
    // The settle does run and picks the same anchor again; the unchanged count below shows that it
    // leaves the window where it is.
    QCOMPARE(f.logLines().constLast(), u"SETTLE from=(50.0, 13.0) -> topLeft"_s);
    QCOMPARE(f.window().frameChanges, changes);
    QVERIFY(!f.panel->isSettling());

    // Dragged elsewhere, it settles as usual.
    f.window().leftLimit.reset();
    f.window().dragTo({1400, 20});
    f.window().releaseLeftButton();
    f.at(3000ms);
    QCOMPARE(f.window().frame().topLeft(), QPoint(1512, 13));
}

void TestNotchPanelController::nothingIsLoggedWithTheProbeOff()
{
    Fixture f;
    // Replaced after the panel was made with the probe on, so the controller has to notice the
    // switch later and not remember the state it started with.
    f.probe = InsertionProbe();
    f.panel->show();
    f.window().dragTo({120, 13});
    f.window().releaseLeftButton();
    f.at(2000ms);
    // Settling itself must not depend on the probe; only the log does.
    QCOMPARE(f.window().frame().topLeft(), QPoint(18, 13));
    QVERIFY(!QFile::exists(f.probeLog.filePath()));
}

void TestNotchPanelController::compositorIsAskedAtEveryShow()
{
    Fixture f;
    f.fakes.compositor.running = false;
    f.panel->show();
    f.fakes.compositor.running = true;
    f.panel->show();
    // One entry per show, each matching the compositor's state at that moment, so an answer kept
    // from the first show would fail. The extra parentheses keep the comma in the list from
    // splitting the macro's arguments.
    QCOMPARE(f.window().frontOrders, (QList<bool> {false, true}));
}

TAMSO_TEST_GUILESS_MAIN(TestNotchPanelController)
#include "TestNotchPanelController.moc"
