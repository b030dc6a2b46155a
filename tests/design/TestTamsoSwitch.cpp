/*
 * Checks that a TamsoSwitch reports clicks and accessibility actions as requests for the opposite
 * state and turns when setOn is called. A click leads to toggleRequested; a test either leaves it
 * unanswered or connects it to setOn, which starts the thumb's spring. The spring and the hover
 * scale run on a VirtualClock, so positions and pixels are read after advancing it.
 */
#include "ControlEvents.h"
#include "TestMain.h"
#include "design/TamsoPalette.h"
#include "design/TamsoSwitch.h"
#include "platform/fake/VirtualClock.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Half of the switch's 44 by 22 size.
const QPointF centre(22, 11);

} // namespace

class TestTamsoSwitch : public QObject
{
    Q_OBJECT

private slots:
    void aClickOnlyAsks_data()
    {
        QTest::addColumn<bool>("isOn");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    // The request names the wanted state, so an off switch asks for true. With no slot to answer,
    // a second on the clock must leave the thumb at its resting x: 3 for off, 27 for on.
    void aClickOnlyAsks()
    {
        QFETCH(bool, isOn);
        VirtualClock clock;
        TamsoSwitch control(isOn, clock, clock);
        QSignalSpy requests(&control, &TamsoSwitch::toggleRequested);
        ControlEvents::click(control, centre);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toBool(), !isOn);
        clock.advance(1000ms);
        QCOMPARE(control.isOn(), isOn);
        QCOMPARE(control.isChecked(), isOn);
        QCOMPARE(control.thumbX(), isOn ? 27.0 : 3.0);
    }

    void anAcceptedClickSpringsTheThumbOver()
    {
        VirtualClock clock;
        TamsoSwitch control(false, clock, clock);
        connect(&control, &TamsoSwitch::toggleRequested, &control, &TamsoSwitch::setOn);
        ControlEvents::click(control, centre);
        QVERIFY(control.isOn());
        // Caught in mid-spring: the travel is 27 - 3 = 24, so x should be near 3 + 24 * 0.4973 =
        // 14.94.
        clock.advance(100ms);
        // A spring of response 0.46 s and damping 0.62 covers 0.4973 of the way in 0.1 s.
        QVERIFY(qAbs(control.thumbX() - (3 + 24 * 0.4973)) < 0.01);
        clock.advance(2000ms);
        QCOMPARE(control.thumbX(), 27.0);
        QCOMPARE(clock.pendingCount(), 0);
        // The thumb sits on the track's right, vertically centred: ink, not the track's green.
        const QImage image = control.grab().toImage();
        QCOMPARE(image.pixelColor(34, 11), QColor(TamsoPalette::ink().rgb()));
        QVERIFY(image.pixelColor(10, 11) != image.pixelColor(34, 11));
    }

    void hoverShrinksItWhileEnabled_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    // The click is not accepted, so the switch stays off and its thumb can be compared with a
    // fresh one's. 150 ms must be enough for the scale to reach its hovered value exactly.
    void hoverShrinksItWhileEnabled()
    {
        QFETCH(bool, enabled);
        VirtualClock clock;
        TamsoSwitch control(false, clock, clock);
        control.setEnabled(enabled);
        QSignalSpy requests(&control, &TamsoSwitch::toggleRequested);
        ControlEvents::enter(control);
        ControlEvents::click(control, centre);
        clock.advance(150ms);
        QCOMPARE(requests.count(), enabled ? 1 : 0);
        QCOMPARE(control.scale(), enabled ? TamsoSwitch::hoveredScale : 1.0);
        QCOMPARE(control.opacity(), enabled ? 1.0 : TamsoSwitch::disabledOpacity);
        // The thumb looks as at rest unless dimmed.
        const QColor thumb = control.grab().toImage().pixelColor(10, 11);
        TamsoSwitch reference(false, clock, clock);
        // Works for both rows: enabled expects equal pixels, disabled expects them to differ
        // because of the lower opacity.
        QCOMPARE(thumb == reference.grab().toImage().pixelColor(10, 11), enabled);
    }

    void assistiveToolsSeeACheckableSwitch()
    {
        VirtualClock clock;
        TamsoSwitch control(false, clock, clock);
        control.setAccessibleName(u"Launch at login"_s);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
        QCOMPARE(accessible->text(QAccessible::Name), u"Launch at login"_s);
        QVERIFY(accessible->state().checkable);
        QVERIFY(!accessible->state().checked);
        control.setOn(true);
        QVERIFY(accessible->state().checked);

        // Their actions ask, as a click does; only the caller turns it.
        QSignalSpy requests(&control, &TamsoSwitch::toggleRequested);
        QAccessibleActionInterface* actions = accessible->actionInterface();
        QVERIFY(actions);
        // The switch was turned on above, so both actions ask for false, and as nobody answers, it
        // stays on between them. Once disabled, it must ignore an action called through the
        // interface already held.
        for (const QString& action :
             {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
            QVERIFY(actions->actionNames().contains(action));
            actions->doAction(action);
        }
        QCOMPARE(requests.count(), 2);
        QCOMPARE(requests.at(0).at(0).toBool(), false);
        QVERIFY(control.isOn());
        QVERIFY(accessible->state().checked);

        control.setEnabled(false);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(requests.count(), 2);
        QVERIFY(control.isOn());
    }
};

TAMSO_TEST_MAIN(TestTamsoSwitch)
#include "TestTamsoSwitch.moc"
