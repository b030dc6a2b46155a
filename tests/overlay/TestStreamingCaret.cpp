// The streaming caret's fade between active and idle, on virtual time.
#include "TestMain.h"
#include "overlay/CaretStyle.h"
#include "overlay/StreamingCaret.h"
#include "platform/fake/VirtualClock.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace std::chrono_literals;

class TestStreamingCaret : public QObject
{
    Q_OBJECT

private slots:
    void fades_data();
    void fades();
    void sameStateAgainChangesNothing();
    void drawsTheBarAndItsHalo();
};

void TestStreamingCaret::fades_data()
{
    QTest::addColumn<bool>("to");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("halo");

    QTest::newRow("active") << true << 1.0 << 0.55;
    QTest::newRow("idle again") << false << 0.25 << 0.0;
}

void TestStreamingCaret::fades()
{
    QFETCH(bool, to);
    QFETCH(double, opacity);
    QFETCH(double, halo);
    VirtualClock clock;
    int frames = 0;
    StreamingCaret caret(clock, clock, [&] { ++frames; });
    QCOMPARE(caret.opacity(), 0.25);
    QCOMPARE(caret.haloOpacity(), 0.0);
    if (!to) {
        caret.setActive(true);
        clock.advance(1s);
    }
    const double fromOpacity = caret.opacity();
    frames = 0;

    caret.setActive(to);
    clock.advance(100ms);
    // Ease-out: past the middle at half time, not there yet.
    const double progress = (caret.opacity() - fromOpacity) / (opacity - fromOpacity);
    QVERIFY2(progress > 0.5 && progress < 1, qPrintable(QString::number(progress)));
    clock.advance(100ms);
    QCOMPARE(caret.opacity(), opacity);
    QCOMPARE(caret.haloOpacity(), halo);
    QVERIFY(frames > 5);
    // And then it rests: no more frames.
    clock.advance(100ms);
    frames = 0;
    clock.advance(1s);
    QCOMPARE(frames, 0);
}

void TestStreamingCaret::sameStateAgainChangesNothing()
{
    VirtualClock clock;
    StreamingCaret caret(clock, clock);
    caret.setActive(true);
    clock.advance(150ms);
    const double shown = caret.opacity();
    // A status assignment of the same activity must not restart the fade.
    caret.setActive(true);
    QCOMPARE(caret.opacity(), shown);
    clock.advance(50ms);
    QCOMPARE(caret.opacity(), 1.0);
}

void TestStreamingCaret::drawsTheBarAndItsHalo()
{
    VirtualClock clock;
    StreamingCaret caret(clock, clock);
    const auto render = [&] {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        caret.paint(painter, QPointF(20, 20));
        painter.end();
        return image;
    };
    // Idle: the bar at a quarter, no halo beside it.
    QImage idle = render();
    QCOMPARE(idle.pixelColor(20, 20).alpha(), qRound(0.25 * 255));
    QCOMPARE(idle.pixelColor(23, 20).alpha(), 0);

    caret.setActive(true);
    clock.advance(1s);
    QImage active = render();
    QColor bar = active.pixelColor(20, 20);
    QCOMPARE(bar.alpha(), 255);
    QCOMPARE(bar.red(), CaretStyle::caret().red());
    // The glow spreads beyond the bar, fading outwards.
    const int near = active.pixelColor(23, 20).alpha();
    const int far = active.pixelColor(27, 20).alpha();
    QVERIFY2(near > far && far > 0, qPrintable(QStringLiteral("%1 %2").arg(near).arg(far)));
}

TAMSO_TEST_GUILESS_MAIN(TestStreamingCaret)
#include "TestStreamingCaret.moc"
