/*
 * Checks the motion curves by themselves and then the animated value that runs on them. Spring and
 * EaseOut turn elapsed seconds into progress and say when they have settled; AnimatedValue applies
 * that progress between the shown value and the target, ticking on a virtual clock until the curve
 * settles. The expected positions reuse the hand-worked progress figures 0.4973 and 0.6846 from
 * the curve tests.
 */
#include "TestMain.h"
#include "design/AnimatedValue.h"
#include "design/EaseOut.h"
#include "design/Spring.h"
#include "platform/fake/VirtualClock.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

class TestMotion : public QObject
{
    Q_OBJECT

private slots:
    void springProgress_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("settled");
        // 1 − e^(−ζω0t)(cos ωd t + ζω0/ωd sin ωd t), worked out by hand.
        QTest::newRow("switch spring at 0.1 s") << 0.46 << 0.62 << 0.1 << 0.4973 << false;
        // At the start the distance is still whole, so progress is 0 and the spring is not
        // settled.
        QTest::newRow("start") << 0.46 << 0.62 << 0.0 << 0.0 << false;
        // The envelope e^(−ζω0t) is about 0.0005 here, with ω0 = 2π / response. The formula itself
        // would still give about 1.0006, outside the test's tolerance, so a settled spring must
        // report exactly 1.
        QTest::newRow("envelope below a thousandth") << 0.46 << 0.62 << 0.9 << 1.0 << true;
        // With damping 1, ωd is 0 and the general formula would divide by it; the expected value
        // uses the limit 1 − e^(−ω0t)(1 + ω0t). The envelope e^(−2π) is about 0.0019, so the
        // spring has not settled yet.
        QTest::newRow("critically damped at one period")
            << 1.0 << 1.0 << 1.0 << 1 - std::exp(-2 * M_PI) * (1 + 2 * M_PI) << false;
        QTest::newRow("zero response ends at once") << 0.0 << 0.8 << 0.0 << 1.0 << true;
    }

    void springProgress()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(double, seconds);
        QFETCH(double, expected);
        QFETCH(bool, settled);
        const Spring spring {response, damping};
        QVERIFY2(std::abs(spring.progress(seconds) - expected) < 1e-4,
                 qPrintable(QString::number(spring.progress(seconds))));
        QCOMPARE(spring.isSettled(seconds), settled);
    }

    void easeOutProgress_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("settled");
        // The Bézier's y where its x is one half, solved by hand.
        QTest::newRow("half time") << 0.15 << 0.075 << 0.6846 << false;
        QTest::newRow("start") << 0.15 << 0.0 << 0.0 << false;
        QTest::newRow("end") << 0.15 << 0.15 << 1.0 << true;
        QTest::newRow("zero duration") << 0.0 << 0.0 << 1.0 << true;
        // NaN fails every comparison, so it needs the same ending as a zero duration: complete at
        // once, not a NaN passed on to the value.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0 << 1.0 << true;
    }

    void easeOutProgress()
    {
        QFETCH(double, duration);
        QFETCH(double, seconds);
        QFETCH(double, expected);
        QFETCH(bool, settled);
        const EaseOut curve {duration};
        QVERIFY2(std::abs(curve.progress(seconds) - expected) < 1e-4,
                 qPrintable(QString::number(curve.progress(seconds))));
        QCOMPARE(curve.isSettled(seconds), settled);
    }

    void valueFollowsTheMonotonicClockAndStopsTicking()
    {
        VirtualClock clock;
        int frames = 0;
        AnimatedValue<double> value(0.0, clock, clock, [&frames] { ++frames; });
        QVERIFY(!value.isMoving());
        QCOMPARE(clock.pendingCount(), 0);

        value.animateTo(10.0, EaseOut {0.15});
        // Starting an animation does not move the value by itself; time has to pass first.
        QCOMPARE(value.value(), 0.0);
        QVERIFY(value.isMoving());
        // Half of 0.15 s, where progress is 0.6846: 10 × 0.6846 = 6.846.
        clock.advance(75ms);
        QVERIFY(std::abs(value.value() - 6.846) < 1e-3);
        QVERIFY(frames >= 4);

        clock.advance(200ms);
        QCOMPARE(value.value(), 10.0);
        QVERIFY(!value.isMoving());
        QCOMPARE(clock.pendingCount(), 0);
        // After the end even a full second may not bring another callback, or an idle owner would
        // go on being notified.
        const int framesWhenStopped = frames;
        clock.advance(1s);
        QCOMPARE(frames, framesWhenStopped);
    }

    void retargetingStartsFromTheShownValue()
    {
        VirtualClock clock;
        AnimatedValue<double> value(0.0, clock, clock);
        value.animateTo(10.0, EaseOut {0.15});
        clock.advance(75ms);
        const double shown = value.value();

        value.animateTo(0.0, EaseOut {0.15});
        QCOMPARE(value.value(), shown);
        // From about 6.846 back towards 0, half the duration leaves 6.846 × 0.3154, about 2.16.
        clock.advance(75ms);
        // From the shown value, not from 10 nor carrying the old velocity on upwards.
        QVERIFY(std::abs(value.value() - shown * (1 - 0.6846)) < 1e-2);
        // Only one tick may be pending: the interrupted animation must not leave its own beside
        // the new one.
        QCOMPARE(clock.pendingCount(), 1);
    }

    void springSettlesOnItsTarget()
    {
        VirtualClock clock;
        AnimatedValue<double> value(3.0, clock, clock);
        value.animateTo(27.0, Spring {0.46, 0.62});
        clock.advance(100ms);
        // The progress scales the whole distance of 24: 3 + 24 × 0.4973 is about 14.94.
        QVERIFY(std::abs(value.value() - (3 + 24 * 0.4973)) < 1e-2);
        clock.advance(2s);
        QCOMPARE(value.value(), 27.0);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void coloursAndRectanglesInterpolate()
    {
        VirtualClock clock;
        AnimatedValue<QColor> colour(QColor(0, 0, 0), clock, clock);
        AnimatedValue<QRectF> rect(QRectF(0, 0, 10, 10), clock, clock);
        colour.animateTo(QColor(200, 100, 0), EaseOut {0.15});
        rect.animateTo(QRectF(10, 20, 30, 40), EaseOut {0.15});
        clock.advance(75ms);
        // Channels are rounded to whole numbers: 136.92 becomes 137 and 68.46 becomes 68.
        QCOMPARE(colour.value().red(), qRound(200 * 0.6846));
        QCOMPARE(colour.value().green(), qRound(100 * 0.6846));
        QVERIFY(std::abs(rect.value().y() - 20 * 0.6846) < 1e-3);
        QVERIFY(std::abs(rect.value().width() - (10 + 20 * 0.6846)) < 1e-3);
        clock.advance(1s);
        QCOMPARE(colour.value(), QColor(200, 100, 0));
        QCOMPARE(rect.value(), QRectF(10, 20, 30, 40));
    }

    void overshootKeepsColourChannelsInRange()
    {
        VirtualClock clock;
        AnimatedValue<QColor> colour(QColor(0, 0, 0), clock, clock);
        // A weakly damped spring passes its target.
        colour.animateTo(QColor(255, 255, 255), Spring {0.5, 0.2});
        for (int frame = 0; frame < 40; ++frame) {
            clock.advance(16ms);
            QVERIFY(colour.value().isValid());
            QVERIFY(colour.value().red() <= 255);
        }
    }

    void zeroDurationJumpsWithoutTicking()
    {
        VirtualClock clock;
        AnimatedValue<double> value(1.0, clock, clock);
        value.animateTo(5.0, EaseOut {0});
        // The target is reached inside animateTo itself, with no tick scheduled.
        QCOMPARE(value.value(), 5.0);
        QVERIFY(!value.isMoving());
        QCOMPARE(clock.pendingCount(), 0);
    }
};

// No widget is created here, and QColor and QRectF are plain value types, so the main without a
// GUI is enough.
TAMSO_TEST_GUILESS_MAIN(TestMotion)
#include "TestMotion.moc"
