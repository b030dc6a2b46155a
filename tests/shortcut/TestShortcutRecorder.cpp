// The recorder control offscreen: its two looks, its life cycle and the caps, with the
// real settings store on a defaults.json of its own and virtual time.
#include "SettingsOnDisk.h"
#include "TestMain.h"
#include "design/FontRegistrar.h"
#include "design/ScrambleText.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "platform/KeyDownEvent.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "platform/fake/FakeNativeInputTranslator.h"
#include "shortcut/ShortcutRecorder.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Native scan codes the fake translator knows, as X numbers these keys.
constexpr quint32 scanA = 38;
constexpr quint32 scanEscape = 9;
constexpr quint32 scanLeftAlt = 64;

// Wires a recorder to a real settings store and to fakes for time, input and keyboard layout. The
// virtual clock serves as both clock and scheduler, so transitions and scrambling move only when a
// test advances it. The line edit stands in for the rest of the application: it holds the focus
// and shows which keys get past the recorder.
struct Fixture
{
    Fixture()
        : recorder(new ShortcutRecorder(settings.store, {
                                                            .clock = clock,
                                                            .scheduler = clock,
                                                            .random = random,
                                                            .input = input,
                                                            .keyboardLayout = &layout,
                                                            .beep = [this] { ++beeps; },
                                                        }))
    {
        // Maps each scan code to the key code used in shortcuts: A is 0, Escape 53 and Left Alt
        // 58, the values the tests expect in the store.
        input.setKey(scanA, 0);
        input.setKey(scanEscape, 53);
        input.setKey(scanLeftAlt, 58);
        layout.setCharacters({{0, u"a"_s}});
        auto* column = new QVBoxLayout(&window);
        column->addWidget(edit);
        column->addWidget(recorder);
    }

    bool showWindow()
    {
        window.show();
        window.activateWindow();
        // A widget reports focus only in an active window, so the edit asks for it after the wait.
        if (!QTest::qWaitForWindowActive(&window)) {
            return false;
        }
        edit->setFocus();
        return edit->hasFocus();
    }

    // A key as the window system delivers it: to the window first.
    void sendKey(QEvent::Type type, Qt::Key key, quint32 scanCode, quint64 flags = 0, const QString& text = {})
    {
        // The scan code and the flags travel in the event's native fields. The Qt modifiers stay
        // empty, so a test that wants Option held has to pass it through `flags`.
        QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, quint32(flags), text);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }

    void click() { QTest::mouseClick(recorder, Qt::LeftButton, {}, recorder->rect().center()); }

    // The control as drawn once its look has settled.
    QImage settledImage()
    {
        // Advances by a full transition, so the look has arrived wherever it stood before.
        clock.advance(std::chrono::milliseconds(qint64(ShortcutRecorder::transitionSeconds * 1000)));
        // The layout follows the control's new size.
        QCoreApplication::sendPostedEvents();
        return recorder->grab().toImage();
    }

    SettingsOnDisk settings;
    VirtualClock clock;
    // A fixed seed makes the random choices the same on every run.
    QRandomGenerator random {3};
    FakeNativeInputTranslator input;
    FakeKeyboardLayout layout;
    int beeps = 0;
    // The layout makes both widgets children of the window, which deletes them. It is declared
    // after the clock, the input and the keyboard layout, so the recorder is destroyed while the
    // things it was given still exist.
    QWidget window;
    QLineEdit* edit = new QLineEdit;
    // Created in the constructor's initialiser list from the members above, which must therefore
    // stay declared before it.
    ShortcutRecorder* recorder;
};

// Looks the labels up afresh on each call, because the recorder may replace them when the caps
// change. There is one ScrambleText per cap.
QList<ScrambleText*> capTexts(const ShortcutRecorder& recorder)
{
    return recorder.findChildren<ScrambleText*>();
}

// Compares channel by channel to absorb rounding in the drawing: with a tolerance of 2, a red of
// 202 passes for 204 and 201 does not. Alpha is ignored.
bool near(QColor colour, QColor expected, int tolerance = 2)
{
    return std::abs(colour.red() - expected.red()) <= tolerance
           && std::abs(colour.green() - expected.green()) <= tolerance
           && std::abs(colour.blue() - expected.blue()) <= tolerance;
}

// What alpha20 (black at 0.2) leaves of the surface colour beneath it.
QColor alpha20OnSurface()
{
    // Black adds nothing to the mix, so each channel keeps 80 percent of its value: 255 becomes
    // 204.
    const QColor surface = TamsoPalette::surface();
    return QColor(qRound(surface.red() * 0.8), qRound(surface.green() * 0.8), qRound(surface.blue() * 0.8));
}

} // namespace

// Each test row builds its own Fixture, so settings, time and recording state do not carry over.
// What the rows share is the set of fonts registered at the start.
class TestShortcutRecorder : public QObject
{
    Q_OBJECT

private slots:
    // Must come before any widget is built, since the expected cap sizes are computed from the
    // metrics of the application's font.
    void initTestCase() { FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR)); }
    void capsShowTheStoredShortcut_data();
    void capsShowTheStoredShortcut();
    void capLabelSitsInTheMiddleOfItsCap_data();
    void capLabelSitsInTheMiddleOfItsCap();
    void clickShowsThePromptOnForest();
    void recordingEnds_data();
    void recordingEnds();
    void modifierKeysPassOn_data();
    void modifierKeysPassOn();
    void capsScrambleOnEachEntryAtRest();
    void capsFollowTheStoreAndTheLayout();
};

void TestShortcutRecorder::capsShowTheStoredShortcut_data()
{
    QTest::addColumn<ShortcutConfiguration>("shortcut");
    QTest::addColumn<QStringList>("caps");

    // An empty configuration stands for the default shortcut, which is Alt+Space.
    QTest::newRow("the default") << ShortcutConfiguration {} << QStringList {u"Alt"_s, u"Space"_s};
    QTest::newRow("Right Super") << ShortcutConfiguration {ShortcutTrigger::modifierKey(54)}
                                 << QStringList {u"Right Super"_s};
    // The stored button number counts from zero and the label from one, so button 3 reads "Mouse
    // 4".
    QTest::newRow("mouse button 3") << ShortcutConfiguration {ShortcutTrigger::mouseButton(3)}
                                    << QStringList {u"Mouse 4"_s};
    // 0x1B00 is the sum of Control 0x1000, Option 0x800, Shift 0x200 and Command 0x100. The caps
    // come in that fixed order, with the key last.
    QTest::newRow("all four modifiers, wider than the minimum")
        << ShortcutConfiguration {ShortcutTrigger::keyCombo(0, 0x1B00)}
        << QStringList {u"Ctrl"_s, u"Alt"_s, u"Shift"_s, u"Super"_s, u"A"_s};
}

void TestShortcutRecorder::capsShowTheStoredShortcut()
{
    QFETCH(ShortcutConfiguration, shortcut);
    QFETCH(QStringList, caps);
    Fixture fixture;
    fixture.settings.store.setShortcut(shortcut);
    QVERIFY(fixture.showWindow());
    ShortcutRecorder& recorder = *fixture.recorder;

    QCOMPARE(recorder.caps(), caps);
    QCOMPARE(recorder.accessibleName(), caps.join(u' '));
    const QFontMetrics metrics(TamsoType::mono(12));
    const QList<QRectF> rects = recorder.capRects();
    QCOMPARE(rects.size(), caps.size());
    qreal capsWidth = 0;
    for (qsizetype index = 0; index < rects.size(); ++index) {
        const QRectF& cap = rects.at(index);
        // The label gets 14 units of padding but the cap is never narrower than 26: a label 30
        // wide gives a cap of 44, and one 8 wide gives 26 instead of 22.
        QCOMPARE(cap.width(), std::max(26.0, metrics.horizontalAdvance(caps.at(index)) + 14.0));
        QCOMPARE(cap.height(), 24.0);
        // The cap is 24 high in a control of 30, which leaves 3 above and 3 below.
        QCOMPARE(cap.top(), 3.0);
        if (index > 0) {
            QCOMPARE(cap.left() - rects.at(index - 1).right(), 4.0);
        }
        capsWidth += cap.width() + (index > 0 ? 4 : 0);
    }
    // The row gets 12 units of margin and a minimum of 100 in total: caps of 26 and 44 with their
    // gap take 74, so 86 is raised to 100. Fractions are rounded up so that the row still fits.
    const QSize expected(int(std::ceil(std::max(100.0, capsWidth + 12))), 30);
    QCOMPARE(recorder.sizeHint(), expected);
    QCOMPARE(recorder.size(), expected);
    // The row sits in the middle.
    QVERIFY(std::abs(rects.front().left() - (recorder.width() - rects.back().right())) < 0.01);

    // Each cap: a hairline of alpha20 around the surface colour.
    const QImage image = recorder.grab().toImage();
    for (const QRectF& cap : rects) {
        // Row 3 is the cap's top edge, where the hairline runs. Row 5 is already inside it but
        // still above the label's glyphs, so the bare surface colour shows.
        const int x = qRound(cap.center().x());
        QVERIFY2(near(image.pixelColor(x, 3), alpha20OnSurface()), qPrintable(image.pixelColor(x, 3).name()));
        QVERIFY2(near(image.pixelColor(x, 5), TamsoPalette::surface()), qPrintable(image.pixelColor(x, 5).name()));
    }
}

void TestShortcutRecorder::capLabelSitsInTheMiddleOfItsCap_data()
{
    QTest::addColumn<ShortcutConfiguration>("shortcut");
    QTest::addColumn<int>("cap");

    // The number is the index of the cap to measure. Space comes after the Alt cap, so it is 1,
    // while F5 has no modifier and is 0.
    QTest::newRow("Space, wider than the minimum") << ShortcutConfiguration {} << 1;
    QTest::newRow("F5 alone") << ShortcutConfiguration {ShortcutTrigger::keyCombo(96, 0)} << 0;
    QTest::newRow("A, at the minimum width") << ShortcutConfiguration {ShortcutTrigger::keyCombo(0, 0x100)} << 1;
}

// The label's ink, found in the drawing, is as far from the cap's left edge as from its
// right one, whether the cap is as wide as its label and padding or kept at its minimum.
void TestShortcutRecorder::capLabelSitsInTheMiddleOfItsCap()
{
    QFETCH(ShortcutConfiguration, shortcut);
    QFETCH(int, cap);
    Fixture fixture;
    fixture.settings.store.setShortcut(shortcut);
    QVERIFY(fixture.showWindow());
    const QList<QRectF> rects = fixture.recorder->capRects();
    const QRectF capRect = rects.at(cap);
    // The row of caps stands in the middle of the control.
    QVERIFY(std::abs(rects.front().left() - (fixture.recorder->width() - rects.back().right())) < 0.01);

    const QImage image = fixture.recorder->grab().toImage();
    // The image is in device pixels and the cap rectangles are in logical units, so the bounds are
    // scaled up here and the gaps scaled back down below.
    const qreal scale = image.devicePixelRatio();
    // Inside the hairline, ink is whatever is clearly darker than the surface.
    const int top = qCeil((capRect.top() + 1) * scale);
    const int bottom = qFloor((capRect.bottom() - 1) * scale);
    const int left = qCeil((capRect.left() + 1) * scale);
    const int right = qFloor((capRect.right() - 1) * scale);
    // Both start at the opposite end, so the first ink pixel sets them. If no ink is found,
    // inkLeft stays at or above inkRight and the check after the loops fails.
    int inkLeft = right;
    int inkRight = left;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // The margin of 64 grey levels skips the faint edges of antialiased glyphs and small
            // differences in the surface.
            if (qGray(image.pixel(x, y)) < qGray(TamsoPalette::surface().rgb()) - 64) {
                inkLeft = std::min(inkLeft, x);
                // One past the pixel, so that inkRight marks its right edge as inkLeft marks the
                // left edge of the first. Without it the right gap would come out a pixel too
                // wide.
                inkRight = std::max(inkRight, x + 1);
            }
        }
    }
    QVERIFY(inkLeft < inkRight);
    const qreal leftGap = inkLeft / scale - capRect.left();
    const qreal rightGap = capRect.right() - inkRight / scale;
    // The glyphs' own side bearings differ by well under a point.
    QVERIFY2(std::abs(leftGap - rightGap) <= 1, qPrintable(u"%1 %2"_s.arg(leftGap).arg(rightGap)));
}

void TestShortcutRecorder::clickShowsThePromptOnForest()
{
    Fixture fixture;
    QVERIFY(fixture.showWindow());
    fixture.click();

    QVERIFY(fixture.recorder->isRecording());
    QVERIFY2(fixture.edit->hasFocus(), "the click took the keyboard focus");
    QCOMPARE(fixture.recorder->accessibleName(), u"Press a key or a mouse button…"_s);
    // Stops partway through the change of look, so the transition has to last longer than 75 ms
    // for the check below to hold.
    fixture.clock.advance(75ms);
    QVERIFY(fixture.recorder->recordingAmount() > 0 && fixture.recorder->recordingAmount() < 1);
    const QImage image = fixture.settledImage();
    QCOMPARE(fixture.recorder->recordingAmount(), 1.0);

    const QFontMetricsF metrics(TamsoType::mono(11));
    // Sized like the row of caps but with the prompt's own font and 24 units of padding: a prompt
    // 210.5 wide gives 234.5, rounded up to 235.
    const QSize expected(int(std::ceil(std::max(100.0, metrics.horizontalAdvance(ShortcutRecorder::prompt) + 24))), 30);
    QCOMPARE(fixture.recorder->size(), expected);
    // The image has as many pixels as the control has units, so the pixel positions below can be
    // read as positions in the control.
    QCOMPARE(image.size(), expected);
    // The border is forest itself; inside, the grain lightens and darkens forest.
    QCOMPARE(image.pixelColor(0, 15), TamsoPalette::forest());
    // The corner pixel itself has the border colour, so the corners are square while recording.
    QCOMPARE(image.pixelColor(expected.width() - 1, 0), TamsoPalette::forest());
    // The grain makes the exact value unpredictable, so only the character of the colour is
    // checked: dark, with green and blue above red.
    const QColor inside = image.pixelColor(3, 3);
    QVERIFY2(inside.green() > inside.red() + 25 && inside.blue() > inside.red() && inside.red() < 50,
             qPrintable(inside.name()));
    // The prompt in white.
    int white = 0;
    for (int x = 0; x < image.width(); ++x) {
        // Adds one for each bright pixel along the middle row, which crosses the strokes of the
        // letters.
        white += image.pixelColor(x, 15).lightness() > 200;
    }
    QVERIFY(white > 0);
}

void TestShortcutRecorder::recordingEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<ShortcutConfiguration>("shortcut");

    // The second column is what the store must hold afterwards. It is the default wherever
    // recording ends without a key having been recorded.
    QTest::newRow("Escape") << u"escape"_s << ShortcutConfiguration {};
    QTest::newRow("a recorded key") << u"option A"_s << ShortcutConfiguration {ShortcutTrigger::keyCombo(0, 0x800)};
    QTest::newRow("the control hidden") << u"hide control"_s << ShortcutConfiguration {};
    QTest::newRow("the window hidden") << u"hide window"_s << ShortcutConfiguration {};
    QTest::newRow("the control removed") << u"remove"_s << ShortcutConfiguration {};
}

void TestShortcutRecorder::recordingEnds()
{
    QFETCH(QString, how);
    QFETCH(ShortcutConfiguration, shortcut);
    Fixture fixture;
    QVERIFY(fixture.showWindow());
    fixture.click();
    QVERIFY(fixture.recorder->isRecording());

    if (how == u"escape"_s) {
        fixture.sendKey(QEvent::KeyPress, Qt::Key_Escape, scanEscape);
    } else if (how == u"option A"_s) {
        fixture.sendKey(QEvent::KeyPress, Qt::Key_A, scanA, KeyDownEvent::OptionFlag, u"a"_s);
    } else if (how == u"hide control"_s) {
        fixture.recorder->hide();
    } else if (how == u"hide window"_s) {
        // The window is shown again because the checks below draw the control and send events to
        // the window. Recording must not resume when it reappears.
        fixture.window.hide();
        fixture.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    } else {
        delete fixture.recorder;
        // The deleted control cannot be asked anything, so the null pointer skips the checks on
        // it. The ones on the store, the edit and the beeps still run.
        fixture.recorder = nullptr;
    }
    if (fixture.recorder) {
        QVERIFY(!fixture.recorder->isRecording());
        // The left border pixel was forest while recording, so any other colour there shows that
        // the resting look is back.
        QCOMPARE(fixture.settledImage().pixelColor(0, 15) == TamsoPalette::forest(), false);
    }
    QCOMPARE(fixture.settings.store.shortcut(), shortcut);

    // Nothing watches the application's input any more.
    const QPointF inWindow(5, 5);
    QMouseEvent middle(QEvent::MouseButtonPress, inWindow, inWindow, fixture.window.mapToGlobal(inWindow),
                       Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fixture.window.windowHandle(), &middle);
    QCOMPARE(fixture.settings.store.shortcut(), shortcut);
    // After the window was hidden and shown again only its exposure was awaited, not its
    // activation, so a key would not be certain to reach the edit.
    if (how != u"hide window"_s) {
        fixture.sendKey(QEvent::KeyPress, Qt::Key_A, scanA, 0, u"a"_s);
        // The text is exactly one "a". In the row that recorded Option+A, this also shows that the
        // recorded key press was not typed into the edit.
        QCOMPARE(fixture.edit->text(), u"a"_s);
    }
    QCOMPARE(fixture.beeps, 0);
}

void TestShortcutRecorder::modifierKeysPassOn_data()
{
    QTest::addColumn<bool>("keyTakenElsewhere");
    QTest::addColumn<bool>("alone");

    QTest::newRow("alone") << false << true;
    QTest::newRow("with a key a global shortcut took") << true << false;
}

void TestShortcutRecorder::modifierKeysPassOn()
{
    QFETCH(bool, keyTakenElsewhere);
    QFETCH(bool, alone);
    Fixture fixture;
    // The translator reports some other key as held although no event for it arrives, as happens
    // when a global shortcut has taken the key.
    fixture.input.setOtherKeyPressed(keyTakenElsewhere);
    QVERIFY(fixture.showWindow());
    int altPresses = 0;
    // Counts the Alt presses that reach the edit and returns false, so that the edit still
    // receives them. It sees what the recorder lets through, not what it keeps.
    struct Counter : QObject
    {
        int& count;
        explicit Counter(int& count)
            : count(count)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt;
            return false;
        }
    } counter(altPresses);
    fixture.edit->installEventFilter(&counter);
    fixture.click();

    // X reports Left Alt as a key; here it is a change of the modifiers, passed on.
    fixture.sendKey(QEvent::KeyPress, Qt::Key_Alt, scanLeftAlt);
    QCOMPARE(altPresses, 1);
    QVERIFY(fixture.recorder->isRecording());
    // Its release carries the modifier in the state, as X's does.
    fixture.sendKey(QEvent::KeyRelease, Qt::Key_Alt, scanLeftAlt, KeyDownEvent::OptionFlag);

    // Released alone, Left Alt becomes the shortcut with key code 58 and recording ends. With
    // another key held it was part of a combination, so recording goes on and the store keeps the
    // default.
    QCOMPARE(fixture.recorder->isRecording(), !alone);
    QCOMPARE(fixture.settings.store.shortcut(),
             alone ? ShortcutConfiguration {ShortcutTrigger::modifierKey(58)} : ShortcutConfiguration {});
    // Keys are watched while it records, and only then.
    QCOMPARE(fixture.input.keyWatchers(), alone ? 0 : 1);
}

void TestShortcutRecorder::capsScrambleOnEachEntryAtRest()
{
    Fixture fixture;
    QVERIFY(fixture.showWindow());
    const auto anyScrambling = [&] {
        const QList<ScrambleText*> caps = capTexts(*fixture.recorder);
        return std::ranges::any_of(caps, &ScrambleText::isScrambling);
    };
    // The event is sent straight to the recorder, so the result does not depend on where the real
    // pointer is.
    const auto enter = [&] {
        const QPointF centre = QRectF(fixture.recorder->rect()).center();
        QEnterEvent event(centre, centre, fixture.recorder->mapToGlobal(centre));
        QCoreApplication::sendEvent(fixture.recorder, &event);
    };
    const auto leave = [&] {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(fixture.recorder, &event);
    };

    // The second pass shows that the effect comes back after the pointer has left, and is not
    // spent on the first entry.
    for (int entry = 0; entry < 2; ++entry) {
        enter();
        QVERIFY(anyScrambling());
        // One second of virtual time is enough for the scramble to finish. The caps must then read
        // as they did before it.
        fixture.clock.advance(1s);
        QVERIFY(!anyScrambling());
        QCOMPARE(fixture.recorder->caps(), (QStringList {u"Alt"_s, u"Space"_s}));
        leave();
    }

    // The caps are not on screen while the prompt shows.
    fixture.click();
    enter();
    QVERIFY(!anyScrambling());
}

// The window is not shown here: the caps follow the store and the layout even while the control is
// off screen.
void TestShortcutRecorder::capsFollowTheStoreAndTheLayout()
{
    Fixture fixture;
    fixture.settings.store.setShortcut(ShortcutConfiguration {ShortcutTrigger::keyCombo(0, 0x100)});
    QCOMPARE(fixture.recorder->caps(), (QStringList {u"Super"_s, u"A"_s}));

    // The key code stays 0 and only the character the layout gives it changes, so the same stored
    // shortcut is now labelled Q.
    fixture.layout.setCharacter(0, u"q"_s);
    QCOMPARE(fixture.recorder->caps(), (QStringList {u"Super"_s, u"Q"_s}));
    // Labels of earlier caps must be gone by now. The lookup finds every label that is still a
    // child, so leftovers would raise the number above two.
    QCOMPARE(capTexts(*fixture.recorder).size(), 2);
}

TAMSO_TEST_MAIN(TestShortcutRecorder)
#include "TestShortcutRecorder.moc"
