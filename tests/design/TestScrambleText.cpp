/*
 * Steps ScrambleText through its frames on a virtual clock and compares what it displays with the
 * real text. A change of the trigger from false to true starts a run of eleven 34 ms steps, during
 * which real characters replace random ones from the front. ScrambleFixture gives each test its
 * own clock and an equally seeded random source, so runs are repeatable. The tests also cover what
 * ends a run early, such as a new text or hiding, and what stays constant throughout: the size and
 * the accessible name.
 */
#include "TestMain.h"
#include "design/ScrambleText.h"
#include "platform/fake/VirtualClock.h"

#include <QAccessible>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QString charset = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&"_s;
// None of these is in the charset, so a real character is never drawn by chance.
const QString fourCharacters = u"éüßø"_s;

// How many leading characters are the real ones; the rest must be scrambled.
int revealedCount(const QString& display, const QString& text)
{
    // The display must be at least as long as the real prefix it shows. With "éüßø" as text,
    // "éüaB" gives 2, while "éaß1" gives -1, because the ß in the tail is not in the charset.
    int revealed = 0;
    while (revealed < text.size() && display.at(revealed) == text.at(revealed))
        ++revealed;
    for (int index = revealed; index < display.size(); ++index) {
        if (!charset.contains(display.at(index)))
            return -1;
    }
    return revealed;
}

// The clock and the random source are declared before the view because its constructor takes them;
// this order also destroys the view first.
struct ScrambleFixture
{
    explicit ScrambleFixture(const QString& text, bool trigger = false)
        : view(text, trigger, clock, random)
    {
    }

    VirtualClock clock;
    QRandomGenerator random {7};
    ScrambleText view;
};

} // namespace

class TestScrambleText : public QObject
{
    Q_OBJECT

private slots:
    void revealsFromTheLeadingEdge()
    {
        ScrambleFixture fixture(fourCharacters);
        fixture.view.setTrigger(true);
        QCOMPARE(revealedCount(fixture.view.display(), fourCharacters), 0);
        // The counts equal frame × 4 / 10 rounded down: frame 3 gives 1.2 and so 1, frame 5 gives
        // 2, frame 9 gives 3.6 and so 3.
        const QList<int> expected {0, 0, 1, 1, 2, 2, 2, 3, 3, 4};
        for (int frame = 1; frame <= 10; ++frame) {
            fixture.clock.advance(34ms);
            QCOMPARE(revealedCount(fixture.view.display(), fourCharacters), expected.at(frame - 1));
        }
        // All four characters are real by frame 10, at 340 ms, but the run lasts one more step.
        QVERIFY(fixture.view.isScrambling());
        fixture.clock.advance(33ms);
        QVERIFY(fixture.view.isScrambling());
        fixture.clock.advance(1ms); // 374 ms after the start
        QVERIFY(!fixture.view.isScrambling());
        QCOMPARE(fixture.view.display(), fourCharacters);
        QCOMPARE(fixture.clock.pendingCount(), 0);
    }

    void onlySpacesStayInPlace()
    {
        // The tab is at index 3 and the newline at index 5. Both are scrambled like letters, and
        // the five frames checked all come before either is revealed.
        const QString text = u"a b\tc\nd"_s;
        ScrambleFixture fixture(text);
        fixture.view.setTrigger(true);
        for (int frame = 0; frame < 5; ++frame) {
            const QString display = fixture.view.display();
            QCOMPARE(display.size(), text.size());
            QCOMPARE(display.at(1), u' ');
            QVERIFY(charset.contains(display.at(3)));
            QVERIFY(charset.contains(display.at(5)));
            fixture.clock.advance(34ms);
        }
    }

    void framesFollowTheInjectedSource()
    {
        ScrambleFixture first(fourCharacters);
        ScrambleFixture second(fourCharacters);
        first.view.setTrigger(true);
        second.view.setTrigger(true);
        // Equal seeds and equal text must give equal frames, which fails if the view draws on any
        // other source of chance.
        QCOMPARE(first.view.display(), second.view.display());
    }

    void triggerTrueAtCreationStartsNothing()
    {
        ScrambleFixture fixture(fourCharacters, true);
        QVERIFY(!fixture.view.isScrambling());
        // Setting true again is no change, so it starts nothing; the trigger has to go through
        // false first.
        fixture.view.setTrigger(true);
        QVERIFY(!fixture.view.isScrambling());
        QCOMPARE(fixture.clock.pendingCount(), 0);
        fixture.view.setTrigger(false);
        QVERIFY(!fixture.view.isScrambling());
        fixture.view.setTrigger(true);
        QVERIFY(fixture.view.isScrambling());
    }

    void reEntryRestartsAtFrameZero()
    {
        ScrambleFixture fixture(fourCharacters);
        fixture.view.setTrigger(true);
        fixture.clock.advance(34ms * 9);
        QCOMPARE(revealedCount(fixture.view.display(), fourCharacters), 3);
        fixture.view.setTrigger(false);
        fixture.view.setTrigger(true);
        QCOMPARE(revealedCount(fixture.view.display(), fourCharacters), 0);
        // A single pending callback shows that the first run left none behind. That run was 306 ms
        // old and would have ended 68 ms from now, while the new one needs its full 374 ms.
        QCOMPARE(fixture.clock.pendingCount(), 1);
        fixture.clock.advance(373ms);
        QVERIFY(fixture.view.isScrambling());
        fixture.clock.advance(1ms);
        QVERIFY(!fixture.view.isScrambling());
    }

    void keepsTheSizeOfTheRealText()
    {
        ScrambleFixture fixture(u"iiii"_s); // narrow letters, so scrambled frames are wider
        fixture.view.adjustSize();
        const QSize atRest = fixture.view.size();
        QCOMPARE(atRest.width(), fixture.view.fontMetrics().horizontalAdvance(u"iiii"_s));
        fixture.view.setTrigger(true);
        // Step 0 is the first scrambled frame and step 11 comes at 374 ms, when the run is over,
        // so the return to the real text is measured too.
        for (int frame = 0; frame <= 11; ++frame) {
            QCOMPARE(fixture.view.sizeHint(), atRest);
            QCOMPARE(fixture.view.grab().size(), atRest);
            fixture.clock.advance(34ms);
        }
    }

    void drawsTheFrameItShows()
    {
        ScrambleFixture fixture(u"WWWW"_s);
        fixture.view.adjustSize();
        const auto inkColumns = [&fixture] {
            const QImage image = fixture.view.grab().toImage();
            // The corner pixel serves as the background, so the text has to leave it blank.
            const QRgb background = image.pixel(0, 0);
            int columns = 0;
            for (int x = 0; x < image.width(); ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    if (image.pixel(x, y) != background) {
                        ++columns;
                        // One differing pixel is enough to count the column, whatever lies below
                        // it.
                        break;
                    }
                }
            }
            return columns;
        };
        QVERIFY(inkColumns() > 0);
        fixture.view.setText(QString());
        QCOMPARE(inkColumns(), 0);
    }

    void emptyTextGivesEmptyFrames()
    {
        // Braces are needed: with parentheses around QString() this line would declare a function.
        ScrambleFixture fixture {QString()};
        fixture.view.setTrigger(true);
        QCOMPARE(fixture.view.display(), QString());
        fixture.clock.advance(1s);
        QCOMPARE(fixture.view.display(), QString());
    }

    void aNewTextShowsAtOnce_data()
    {
        QTest::addColumn<int>("framesBefore");
        // A negative count means the trigger is never set.
        QTest::newRow("at rest") << -1;
        QTest::newRow("during a scramble") << 4;
        // After 340 ms the real text is already complete, but a callback is still pending and has
        // to be dropped.
        QTest::newRow("on the last frame") << 10;
    }

    void aNewTextShowsAtOnce()
    {
        QFETCH(int, framesBefore);
        ScrambleFixture fixture(fourCharacters);
        if (framesBefore >= 0) {
            fixture.view.setTrigger(true);
            fixture.clock.advance(34ms * framesBefore);
        }
        fixture.view.setText(u"Save"_s);
        QCOMPARE(fixture.view.display(), u"Save");
        QVERIFY(!fixture.view.isScrambling());
        QCOMPARE(fixture.clock.pendingCount(), 0);
        QCOMPARE(fixture.view.sizeHint().width(), fixture.view.fontMetrics().horizontalAdvance(u"Save"_s));
        // Goes well past the end of the old run, so a leftover callback would have its chance to
        // overwrite the new text.
        fixture.clock.advance(1s);
        QCOMPARE(fixture.view.display(), u"Save");
    }

    void anEqualTextLeavesTheScrambleRunning()
    {
        ScrambleFixture fixture(fourCharacters);
        fixture.view.setTrigger(true);
        fixture.clock.advance(34ms);
        fixture.view.setText(fourCharacters);
        QVERIFY(fixture.view.isScrambling());
        // One step before and ten after make 374 ms, the end of the run that was already under
        // way.
        fixture.clock.advance(34ms * 10);
        QCOMPARE(fixture.view.display(), fourCharacters);
    }

    void hidingShowsTheRealText()
    {
        ScrambleFixture fixture(fourCharacters);
        // Qt sends a hide event only to a widget that was visible, so the view is shown first.
        fixture.view.show();
        fixture.view.setTrigger(true);
        fixture.clock.advance(34ms * 3);
        QVERIFY(fixture.view.display() != fourCharacters);
        fixture.view.hide();
        QCOMPARE(fixture.view.display(), fourCharacters);
        QVERIFY(!fixture.view.isScrambling());
        QCOMPARE(fixture.clock.pendingCount(), 0);
    }

    void assistiveToolsReadTheRealText()
    {
        ScrambleFixture fixture(fourCharacters);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&fixture.view);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        fixture.view.setTrigger(true);
        fixture.clock.advance(34ms * 3);
        QVERIFY(fixture.view.display() != fourCharacters);
        // The interface obtained before the run is kept, so the name has to be right when it is
        // read, in mid-scramble and after a new text.
        QCOMPARE(accessible->text(QAccessible::Name), fourCharacters);
        fixture.view.setText(u"Done"_s);
        QCOMPARE(accessible->text(QAccessible::Name), u"Done"_s);
    }
};

TAMSO_TEST_MAIN(TestScrambleText)
#include "TestScrambleText.moc"
