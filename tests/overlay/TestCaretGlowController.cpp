// The caret glow in virtual time: it runs only with its setting and automatic
// insertion on, shows with the first words and pops its content in, follows the
// caret while words arrive and rests once they pause, hides when the caret is
// gone for long enough, and places its window over the caret or the field.
#include "GlowFixture.h"
#include "TestMain.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<int>)

class TestCaretGlowController : public QObject
{
    Q_OBJECT

private slots:
    void startFollowsTheSettings_data();
    void startFollowsTheSettings();
    void silenceKeepsItHidden();
    void firstWordsPopIn();
    void speakingEndsBeforeActive();
    void followsEveryTickWhileActive();
    void restsWhileQuiet_data();
    void restsWhileQuiet();
    void hidesWithoutAnswers_data();
    void hidesWithoutAnswers();
    void windowPlacement_data();
    void windowPlacement();
    void hostileCoordinates_data();
    void hostileCoordinates();
    void stopFadesThenHides();
    void startSoonAfterStopKeepsTheWindow();
};

void TestCaretGlowController::startFollowsTheSettings_data()
{
    QTest::addColumn<bool>("caretGlow");
    QTest::addColumn<bool>("autoInsert");
    QTest::addColumn<bool>("runs");

    QTest::newRow("both on") << true << true << true;
    QTest::newRow("glow off") << false << true << false;
    QTest::newRow("automatic insertion off") << true << false << false;
}

// Words recorded before start() tell whether it took effect: a run that begins forgets them,
// setting hasSpoken to false and lastSpoke to distantPast(), while a start refused by the settings
// leaves both as they were.
void TestCaretGlowController::startFollowsTheSettings()
{
    QFETCH(bool, caretGlow);
    QFETCH(bool, autoInsert);
    QFETCH(bool, runs);
    GlowFixture f;
    f.stored.settings.setCaretGlow(caretGlow);
    f.stored.settings.setAutoInsert(autoInsert);
    f.caretAt({500, 300});
    const QDateTime spoke(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    f.glow.setLastSpoke(spoke);
    f.glow.setHasSpoken(true);

    f.glow.start();

    QCOMPARE(f.glow.isRunning(), runs);
    QCOMPARE(f.glow.hasSpoken(), !runs);
    QCOMPARE(f.glow.lastSpoke(), runs ? CaretGlowController::distantPast() : spoke);
    f.speak();
    f.advance(2000);
    QCOMPARE(f.window->isVisible(), runs);
    QCOMPARE(f.window->frontOrders.isEmpty(), !runs);
}

void TestCaretGlowController::silenceKeepsItHidden()
{
    GlowFixture f;
    f.caretAt({500, 300});
    f.glow.start();
    f.advance(3000);
    QVERIFY(f.window->frontOrders.isEmpty());
    // Without words the glow asks nothing: three seconds of silence cost the other application not
    // one accessibility request.
    QVERIFY(f.reader.calls.isEmpty());
}

// In milliseconds from start(): words at 50, the tick at 100 shows the window still empty, the
// content becomes present with its flash at 120, and the flash ends at 280, 160 later. The steps
// of 19 + 1 and 159 + 1 pin both moments to the millisecond.
void TestCaretGlowController::firstWordsPopIn()
{
    GlowFixture f;
    f.caretAt({500, 300});
    f.glow.start();
    f.advance(50);
    f.speak();
    f.advance(50);
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.model.present());
    QCOMPARE(f.model.flash(), 0.0);
    QVERIFY(f.model.active());
    QVERIFY(f.model.speaking());

    f.advance(19);
    QVERIFY(!f.model.present());
    f.advance(1);
    QVERIFY(f.model.present());
    QCOMPARE(f.model.flash(), 1.0);
    f.advance(159);
    QCOMPARE(f.model.flash(), 1.0);
    f.advance(1);
    QCOMPARE(f.model.flash(), 0.0);
    QCOMPARE(f.window->frontOrders.size(), 1);
}

// With words at 50 ms, the ticks checked fall at 0.55, 0.65 and 0.75 s of quiet. speaking ends
// between the first two and active between the last two, while the window stays up through both.
void TestCaretGlowController::speakingEndsBeforeActive()
{
    GlowFixture f;
    f.caretAt({500, 300});
    f.glow.start();
    f.advance(50);
    f.speak();
    f.advance(50 + 500);
    QVERIFY(f.model.speaking());
    f.advance(100); // 0.65 s of quiet
    QVERIFY(!f.model.speaking());
    QVERIFY(f.model.active());
    f.advance(100); // 0.75 s
    QVERIFY(!f.model.active());
    QVERIFY(f.window->isVisible());
}

// Each step of 8 is far below the 30 that a resting glow ignores, yet the window moves on every
// tick. 474 is 500 less half the glow's width of 52, and 295 is 5 above the caret's top; the last
// word, number 5, puts it at 514.
void TestCaretGlowController::followsEveryTickWhileActive()
{
    GlowFixture f;
    f.glow.start();
    for (int word = 0; word < 6; ++word) {
        f.caretAt({500.0 + 8 * word, 300});
        f.speak();
        f.advance(100);
        QCOMPARE(f.glowFrame().topLeft(), QPoint(474 + 8 * word, 295));
    }
}

// offsets holds the caret's distance from x 500 at each tick, windowX where the glow must then be.
// A far position has to be seen on three ticks in a row before the window goes there, at 474 + 200
// = 674.
void TestCaretGlowController::restsWhileQuiet_data()
{
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<QList<int>>("windowX");

    QTest::newRow("a 30-pt move stays") << QList {30, 30, 30, 30} << QList {474, 474, 474, 474};
    QTest::newRow("a 200-pt jump on 2 ticks, then back, stays")
        << QList {200, 200, 0, 200, 200, 0} << QList {474, 474, 474, 474, 474, 474};
    QTest::newRow("a 200-pt jump on 3 ticks moves on the third")
        << QList {200, 200, 200, 200} << QList {474, 474, 674, 674};
    // The 30 on the third tick is near enough to rest on, so the count of far ticks starts again
    // at the fourth and reaches three on the sixth.
    QTest::newRow("a 30-pt tick breaks the streak")
        << QList {200, 200, 30, 200, 200, 200} << QList {474, 474, 474, 474, 474, 674};
}

void TestCaretGlowController::restsWhileQuiet()
{
    QFETCH(QList<int>, offsets);
    QFETCH(QList<int>, windowX);
    GlowFixture f;
    f.caretAt({500, 300});
    f.glow.start();
    f.advance(50);
    f.speak();
    // Words at 50 ms and a tick at 800 make 0.75 s of quiet, which ends active. After that, one
    // advance(100) is one tick and one entry of the lists.
    f.advance(750); // quiet from here on
    QVERIFY(!f.model.active());
    QCOMPARE(f.glowFrame().x(), 474);

    for (qsizetype tick = 0; tick < offsets.size(); ++tick) {
        f.caretAt({500.0 + offsets[tick], 300});
        f.advance(100);
        QCOMPARE(f.glowFrame().x(), windowX[tick]);
        QVERIFY(f.window->isVisible());
    }
}

// stillShownAfter is the last tick, in milliseconds since the last answer, at which the window
// must still be up; the next one, at 1300 or 5100, hides it.
void TestCaretGlowController::hidesWithoutAnswers_data()
{
    QTest::addColumn<bool>("keepSpeaking");
    QTest::addColumn<int>("stillShownAfter");

    QTest::newRow("while words arrive: after 1.2 s") << true << 1200;
    QTest::newRow("after a pause: after 5 s") << false << 5000;
}

void TestCaretGlowController::hidesWithoutAnswers()
{
    QFETCH(bool, keepSpeaking);
    QFETCH(int, stillShownAfter);
    GlowFixture f;
    f.caretAt({500, 300});
    f.glow.start();
    f.speak();
    f.advance(100);
    // A second without words ends active, so the longer limit applies. The field still answers
    // meanwhile, which makes the tick at 1100 its last answer.
    if (!keepSpeaking)
        f.advance(1000);
    QVERIFY(f.window->isVisible());

    // The last answer came on the tick just run; the field goes now.
    f.loseField();
    for (int elapsed = 100; elapsed <= stillShownAfter; elapsed += 100) {
        if (keepSpeaking)
            f.speak();
        f.advance(100);
        QVERIFY2(f.window->isVisible(), qPrintable(QString::number(elapsed)));
    }
    f.advance(100);
    QVERIFY(!f.window->isVisible());
    // Hiding leaves present as it was. It is the next showing that clears it, and so makes the
    // content pop in again below.
    QCOMPARE(f.model.present(), true);

    // An answer again: back with the pop-in.
    f.focus.setFocused(GlowFixture::editorPid, f.field);
    f.speak();
    f.advance(100);
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.model.present());
}

// A caret's glow is 52 wide, centred on the caret's x, and starts 5 above its top: (500, 300)
// gives (474, 295). A field's chip is 52 square, centred on the middle of the field's bottom edge:
// for (100, 200, 300, 30) that is (250, 230), so the chip starts at (224, 204).
void TestCaretGlowController::windowPlacement_data()
{
    QTest::addColumn<QList<ScreenGeometry>>("screens");
    QTest::addColumn<QRectF>("caret");
    QTest::addColumn<QRectF>("field");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<bool>("fieldKind");

    const QList<ScreenGeometry> one {{QRect(0, 0, 1920, 1080), QRect(0, 27, 1920, 1053)}};
    const QList<ScreenGeometry> secondAbove {one.first(), {QRect(0, -1080, 1920, 1080), QRect(0, -1080, 1920, 1080)}};
    QTest::newRow("caret") << one << QRectF(500, 300, 0, 18) << QRectF() << QRect(474, 295, 52, 66) << false;
    QTest::newRow("field") << one << QRectF() << QRectF(100, 200, 300, 30) << QRect(224, 204, 52, 52) << true;
    QTest::newRow("a caret on a screen above the primary")
        << secondAbove << QRectF(500, -500, 0, 18) << QRectF() << QRect(474, -505, 52, 66) << false;
    // The glow covers x 1895 to 1946 and the screen ends at 1919, so 25 of its columns are still
    // on it: it is shown, and not moved inwards.
    QTest::newRow("a caret 1 pixel right of the screen: its glow still reaches it")
        << one << QRectF(1921, 300, 0, 18) << QRectF() << QRect(1895, 295, 52, 66) << false;
}

void TestCaretGlowController::windowPlacement()
{
    QFETCH(QList<ScreenGeometry>, screens);
    QFETCH(QRectF, caret);
    QFETCH(QRectF, field);
    QFETCH(QRect, frame);
    QFETCH(bool, fieldKind);
    GlowFixture f;
    f.screens.attached = screens;
    if (fieldKind)
        f.fieldOnly(field);
    else
        f.caretAt(caret.topLeft(), caret.height());
    f.glow.start();
    f.speak();
    f.advance(100);

    QVERIFY(f.window->isVisible());
    // The glow where it belongs; the window around it leaves room for its halos.
    QCOMPARE(f.glowFrame(), frame);
    QCOMPARE(f.model.kind(), fieldKind ? CaretGlowKind::field() : CaretGlowKind::caret(caret.height()));
}

// Values at the edge of int matter because a sum can overflow where the value itself fits:
// 2147483600 is an int, but adding a width of 52 passes 2147483647. At x 1973 the glow would start
// at 1947, beyond the first screen's 1920, and end short of the second screen's 2220, so it
// touches neither.
void TestCaretGlowController::hostileCoordinates_data()
{
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<bool>("shown");

    // The character after the caret, as another application reports it.
    QTest::newRow("at the largest x") << QRectF(2147483647, 300, 9, 18) << false;
    QTest::newRow("at the smallest x and y") << QRectF(-2147483648.0, -2147483648.0, 9, 18) << false;
    QTest::newRow("just inside int") << QRectF(2147483600, 300, 9, 18) << false;
    QTest::newRow("far beyond int") << QRectF(1e30, 1e30, 9, 18) << false;
    QTest::newRow("off every screen by more than the glow") << QRectF(1920 + 53, 300, 9, 18) << false;
    QTest::newRow("on the second screen") << QRectF(2500, 300, 9, 18) << true;
    QTest::newRow("on the first screen") << QRectF(500, 300, 9, 18) << true;
}

// Coordinates from another application are checked before any sum: off
// every screen there is no glow, and nothing overflows (the sanitizer build
// runs this too).
void TestCaretGlowController::hostileCoordinates()
{
    QFETCH(QRectF, bounds);
    QFETCH(bool, shown);

    GlowFixture f;
    f.screens.attached = {{QRect(0, 0, 1920, 1080), QRect(0, 27, 1920, 1053)},
                          {QRect(1920 + 300, 0, 1280, 1024), QRect(1920 + 300, 0, 1280, 1024)}};
    FakeAccessibilityReader::Script& script = f.reader.script(f.field);
    script = {};
    script.setFrame(QRectF(bounds.x() - 50, bounds.y() - 6, 300, 30));
    script.selection = {TextRange {5, 0}};
    script.count = {11};
    script.bounds = {{5, bounds}};
    f.glow.start();
    f.speak();
    f.advance(100);
    QCOMPARE(f.window && f.window->isVisible(), shown);
}

// stop() clears present and active at once but keeps the window for another 240 ms, so that the
// content has time to fade; 239 + 1 pins the moment of hiding.
void TestCaretGlowController::stopFadesThenHides()
{
    GlowFixture f;
    f.caretAt({500, 300});
    f.glow.start();
    f.speak();
    f.advance(200);
    QVERIFY(f.model.present());

    f.glow.stop();
    QVERIFY(!f.model.present());
    QVERIFY(!f.model.active());
    f.advance(239);
    QVERIFY(f.window->isVisible());
    f.advance(1);
    QVERIFY(!f.window->isVisible());
}

// The second start() comes 100 ms into the 240 ms of the fade, so the hiding that stop() left
// pending must not be carried out. The window remains although no new words arrive.
void TestCaretGlowController::startSoonAfterStopKeepsTheWindow()
{
    GlowFixture f;
    f.caretAt({500, 300});
    f.glow.start();
    f.speak();
    f.advance(200);
    f.glow.stop();
    f.advance(100);
    f.glow.start();
    f.advance(1000);
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.window->outOrders, 0);
}

TAMSO_TEST_GUILESS_MAIN(TestCaretGlowController)
#include "TestCaretGlowController.moc"
