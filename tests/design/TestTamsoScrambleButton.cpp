/*
 * Drives the button with a VirtualClock and a seeded random generator, so a scramble moves on only
 * when a test advances the clock. Entering the button starts a scramble, which runs to its end
 * even if the pointer leaves; a new title stops it at once. Most tests read the state directly
 * after an event or a step in time. The last one shows the button and counts its paint events, so
 * it also waits in real time.
 */
#include "ControlEvents.h"
#include "TestMain.h"
#include "design/ScrambleText.h"
#include "design/TamsoScrambleButton.h"
#include "platform/fake/VirtualClock.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Lets the enum pass through addColumn() and QFETCH, which handle values by their metatype.
Q_DECLARE_METATYPE(TamsoScrambleButton::Style)

namespace {

const QString buttonTitle = u"Start recording"_s;

// Watches the object it is installed on without changing its behaviour.
struct PaintCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        // Returning true would swallow the event, and the button would never paint.
        return false;
    }
};

struct ScrambleButtonFixture
{
    explicit ScrambleButtonFixture(TamsoScrambleButton::Style style)
        : button(buttonTitle, style, clock, clock, random)
    {
        // No layout manages the button, so it is given its preferred size here; the click and
        // width tests rely on that.
        button.resize(button.sizeHint());
    }

    // The order matters: the button is handed the clock and the generator, so they are declared
    // first, built before it and destroyed after it.
    VirtualClock clock;
    QRandomGenerator random {11};
    TamsoScrambleButton button;
};

} // namespace

class TestTamsoScrambleButton : public QObject
{
    Q_OBJECT

private slots:
    void everyEntryScramblesOnce_data()
    {
        QTest::addColumn<TamsoScrambleButton::Style>("style");
        QTest::addColumn<int>("height");
        QTest::newRow("solid") << TamsoScrambleButton::Style::Solid << 30;
        QTest::newRow("outline") << TamsoScrambleButton::Style::Outline << 30;
        QTest::newRow("quiet") << TamsoScrambleButton::Style::Quiet << 30;
    }

    void everyEntryScramblesOnce()
    {
        QFETCH(TamsoScrambleButton::Style, style);
        QFETCH(int, height);
        ScrambleButtonFixture fixture(style);
        QCOMPARE(int(fixture.button.bodyRect().height()), height);
        const QSize size = fixture.button.sizeHint();
        const auto* label = fixture.button.findChild<ScrambleText*>();
        QVERIFY(label);

        // The second round shows that a finished scramble can start again.
        for (int entry = 0; entry < 2; ++entry) {
            ControlEvents::enter(fixture.button);
            QVERIFY(fixture.button.isScrambling());
            fixture.clock.advance(34ms);
            // Neither the size nor the number of characters may change while the letters do, or
            // the surroundings would shift during a scramble.
            QCOMPARE(fixture.button.sizeHint(), size);
            QVERIFY(label->display() != buttonTitle);
            QCOMPARE(label->display().size(), buttonTitle.size());
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&fixture.button, &leave);
            QVERIFY(fixture.button.isScrambling()); // leaving does nothing
            // Together with the 34 ms before, 374 ms have now passed, which is beyond the end of
            // the scramble.
            fixture.clock.advance(340ms);
            QVERIFY(!fixture.button.isScrambling());
            QCOMPARE(label->display(), buttonTitle);
        }
    }

    void aNewTitleShowsAtOnce()
    {
        ScrambleButtonFixture fixture(TamsoScrambleButton::Style::Outline);
        ControlEvents::enter(fixture.button);
        fixture.clock.advance(34ms);
        fixture.button.setTitle(u"Stop"_s);
        QVERIFY(!fixture.button.isScrambling());
        QCOMPARE(fixture.button.title(), u"Stop"_s);
        // Only the hint follows the new title. The button itself was last resized for "Start
        // recording", so its width still stands for the longer text.
        QVERIFY(fixture.button.sizeHint().width() < QSize(fixture.button.size()).width());
    }

    void aClickIsTheAction()
    {
        ScrambleButtonFixture fixture(TamsoScrambleButton::Style::Solid);
        QSignalSpy clicks(&fixture.button, &QAbstractButton::clicked);
        ControlEvents::click(fixture.button, fixture.button.bodyRect().center());
        QCOMPARE(clicks.count(), 1);
    }

    // A shown button paints when something changes, each frame of a scramble,
    // and is idle otherwise: painting its title must not ask for another paint.
    void aShownButtonRestsBetweenFrames()
    {
        ScrambleButtonFixture fixture(TamsoScrambleButton::Style::Outline);
        PaintCounter paints;
        fixture.button.installEventFilter(&paints);
        fixture.button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.button));
        // Lets the paints caused by showing the window go by before counting starts.
        QTest::qWait(100);
        paints.count = 0;
        QTest::qWait(200);
        QCOMPARE(paints.count, 0);

        // Each of the scramble's frames shows, then the button rests again.
        ControlEvents::enter(fixture.button);
        for (int frame = 0; frame < 3; ++frame) {
            fixture.clock.advance(34ms);
            // The clock jumps at once, but a paint arrives through the event loop, which this
            // keeps running until the count has grown: at least 1 after the first frame, 2 after
            // the second, 3 after the third.
            QTRY_VERIFY(paints.count > frame);
        }
        fixture.clock.advance(340ms);
        // The final title still has to be painted, and that paint must not count as restlessness.
        QTest::qWait(50);
        paints.count = 0;
        QTest::qWait(200);
        QCOMPARE(paints.count, 0);
    }
};

TAMSO_TEST_MAIN(TestTamsoScrambleButton)
#include "TestTamsoScrambleButton.moc"
