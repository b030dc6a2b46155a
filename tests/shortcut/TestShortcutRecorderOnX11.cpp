// The shortcut recorder in a window of this process on the test desktop's X server: input
// played through XTest from another connection reaches the app as the user's would.
#include "SettingsOnDisk.h"
#include "TestMain.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "platform/linux/x11/X11NativeInputTranslator.h"
#include "platform/linux/x11/XkbKeyboardLayout.h"
#include "shortcut/GlobalHotKey.h"
#include "shortcut/ShortcutRecorder.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's event names would stand for Qt's below.
#undef KeyPress
#undef KeyRelease

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The keys other than modifiers that reach a widget, by their text.
class KeysReaching final : public QObject
{
public:
    // The filter does not own the widget and the widget does not own the filter. Either may go
    // first, as Qt drops a destroyed filter by itself.
    explicit KeysReaching(QWidget& widget) { widget.installEventFilter(this); }

    QStringList keys;

protected:
    // Notes the press and returns false, so the widget still handles it. A key is noted by its
    // name, not by what it types: pressing x without Shift gives "X". A key that Qt spends on a
    // shortcut does not arrive as a KeyPress and so is not listed.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool modifier = key->key() == Qt::Key_Alt || key->key() == Qt::Key_Shift
                                  || key->key() == Qt::Key_Control || key->key() == Qt::Key_Meta
                                  || key->key() == Qt::Key_Super_L || key->key() == Qt::Key_Super_R;
            if (!modifier) {
                keys.append(QKeySequence(key->key()).toString());
            }
        }
        return false;
    }
};

} // namespace

// Each row runs on a fresh window holding a line edit, the recorder and an Alt+A shortcut. The
// line edit keeps the focus throughout, so it shows which keys got past the recorder, while the
// counters show beeps and window shortcuts. Input travels through the X server and arrives later
// in the event loop, so the tests wait with the QTRY macros for its first effect and compare the
// rest afterwards.
class TestShortcutRecorderOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordsWhatTheUserPresses_data();
    void recordsWhatTheUserPresses();
    void keysTakenByAGlobalShortcut_data();
    void keysTakenByAGlobalShortcut();

private:
    // Plays space-separated steps: "+Alt_L" presses a key by its keysym name, "-Alt_L"
    // releases it, "+button8" and "-button8" press and release a pointer button.
    void play(const QString& steps);
    void clickRecorder();
    int keycode(const QString& keysymName) const;

    // The translator and the layout below are built on this connection. They are declared after it
    // and so are destroyed before it.
    std::unique_ptr<X11Display> m_display;
    std::unique_ptr<X11Display> m_injector;
    std::unique_ptr<X11NativeInputTranslator> m_input;
    std::unique_ptr<XkbKeyboardLayout> m_layout;
    VirtualClock m_clock;
    // The fixed seed gives the same numbers on each run.
    QRandomGenerator m_random {7};
    std::unique_ptr<SettingsOnDisk> m_settings;
    std::unique_ptr<QWidget> m_window;
    // The window owns the line edit and the recorder once the layout has them, so both pointers
    // dangle from cleanup() until the next init().
    QLineEdit* m_edit = nullptr;
    ShortcutRecorder* m_recorder = nullptr;
    std::unique_ptr<KeysReaching> m_editKeys;
    int m_beeps = 0;
    int m_windowShortcuts = 0;
};

void TestShortcutRecorderOnX11::initTestCase()
{
    m_display = X11Display::open();
    m_injector = X11Display::open();
    QVERIFY(m_display && m_injector);
    int event = 0, error = 0, major = 0, minor = 0;
    // A failure here makes Qt Test skip the test functions, so they can use XTest without asking
    // again.
    QVERIFY2(XTestQueryExtension(m_injector->handle(), &event, &error, &major, &minor), "no XTest");
    m_input = std::make_unique<X11NativeInputTranslator>(m_display.get());
    m_layout = std::make_unique<XkbKeyboardLayout>(*m_display);
}

void TestShortcutRecorderOnX11::init()
{
    // One object of this class serves all rows, so the counts of the row before must go.
    m_beeps = 0;
    m_windowShortcuts = 0;
    m_settings = std::make_unique<SettingsOnDisk>();
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_edit = new QLineEdit;
    m_recorder = new ShortcutRecorder(m_settings->store, {
                                                             .clock = m_clock,
                                                             .scheduler = m_clock,
                                                             .random = m_random,
                                                             .input = *m_input,
                                                             .keyboardLayout = m_layout.get(),
                                                             .beep = [this] { ++m_beeps; },
                                                         });
    layout->addWidget(m_edit);
    layout->addWidget(m_recorder);
    m_editKeys = std::make_unique<KeysReaching>(*m_edit);
    // The same keys as the "Alt+A" row records: if they got past the recorder, the count would
    // show it.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), m_window.get());
    connect(shortcut, &QShortcut::activated, this, [this] { ++m_windowShortcuts; });
    m_window->show();
    m_window->activateWindow();
    // The X server sends played keys to the window with the input focus, so nothing may be played
    // before this one is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
}

void TestShortcutRecorderOnX11::cleanup()
{
    // A failed test may leave keys or buttons down.
    Display* x = m_injector->handle();
    for (const QString& name : {u"Alt_L"_s, u"Super_L"_s, u"Super_R"_s, u"space"_s, u"a"_s, u"Escape"_s}) {
        XTestFakeKeyEvent(x, keycode(name), False, CurrentTime);
    }
    for (const unsigned button : {1u, 2u, 8u}) {
        XTestFakeButtonEvent(x, button, False, CurrentTime);
    }
    // Waits until the server has handled the releases before the window goes.
    XSync(x, False);
    // The window takes the recorder with it, so it must go before the settings store that the
    // recorder was given.
    m_window.reset();
    m_editKeys.reset();
    m_settings.reset();
}

int TestShortcutRecorderOnX11::keycode(const QString& keysymName) const
{
    // The keycode comes from the server's current keymap, so steps can name keys whatever the
    // layout. An unknown name, or a key the keymap lacks, gives 0. Names are case-sensitive: "a"
    // and "Alt_L", not "alt_l".
    return XKeysymToKeycode(m_injector->handle(), XStringToKeysym(keysymName.toLatin1().constData()));
}

void TestShortcutRecorderOnX11::play(const QString& steps)
{
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        // For "+button8", down is true, the name is "button8" and mid(6) leaves "8". A step that
        // does not start with "+" counts as a release.
        const bool down = step.startsWith(u'+');
        const QString name = step.mid(1);
        if (name.startsWith(u"button"_s)) {
            XTestFakeButtonEvent(m_injector->handle(), name.mid(6).toUInt(), down, CurrentTime);
        } else {
            XTestFakeKeyEvent(m_injector->handle(), keycode(name), down, CurrentTime);
        }
    }
    // Returns once the server has processed the input, which does not mean the app has: callers
    // must still wait for the effect.
    XSync(m_injector->handle(), False);
}

void TestShortcutRecorderOnX11::clickRecorder()
{
    // The control changes its width with its state; the layout follows a little later.
    QTRY_COMPARE(m_recorder->size(), m_recorder->sizeHint());
    const QPoint centre = m_recorder->mapToGlobal(m_recorder->rect().center());
    // The -1 stands for the screen the pointer is on. The coordinates count from that screen's
    // root window, hence mapToGlobal() above.
    XTestFakeMotionEvent(m_injector->handle(), -1, centre.x(), centre.y(), CurrentTime);
    play(u"+button1 -button1"_s);
    // Without this wait, the steps played next could be handled before recording is on.
    QTRY_VERIFY(m_recorder->isRecording());
}

void TestShortcutRecorderOnX11::recordsWhatTheUserPresses_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<ShortcutConfiguration>("shortcut");
    QTest::addColumn<QStringList>("caps");
    QTest::addColumn<int>("beeps");

    // Steps use X's names, while the expected triggers use the stored shortcut's own codes: "a" is
    // key 0 and Alt is 0x800.
    QTest::newRow("Alt+A") << u"+Alt_L +a -a -Alt_L"_s << ShortcutConfiguration {ShortcutTrigger::keyCombo(0, 0x800)}
                           << QStringList {u"Alt"_s, u"A"_s} << 0;
    QTest::newRow("Right Super alone") << u"+Super_R -Super_R"_s
                                       << ShortcutConfiguration {ShortcutTrigger::modifierKey(54)}
                                       << QStringList {u"Right Super"_s} << 0;
    // 0x1100 is 0x1000 for Control plus 0x100 for Super. The trigger is complete at F5, before the
    // modifiers are let go.
    QTest::newRow("Control+Super+F5") << u"+Control_L +Super_L +F5 -F5 -Super_L -Control_L"_s
                                      << ShortcutConfiguration {ShortcutTrigger::keyCombo(96, 0x1100)}
                                      << QStringList {u"Ctrl"_s, u"Super"_s, u"F5"_s} << 0;
    // Three numberings meet here: X's button 8 is stored as 3 and shown as "Mouse 4". The middle
    // button below is 2 both in X and in the store, and shown as "Mouse 3".
    QTest::newRow("button 8") << u"+button8 -button8"_s << ShortcutConfiguration {ShortcutTrigger::mouseButton(3)}
                              << QStringList {u"Mouse 4"_s} << 0;
    QTest::newRow("middle button") << u"+button2 -button2"_s << ShortcutConfiguration {ShortcutTrigger::mouseButton(2)}
                                   << QStringList {u"Mouse 3"_s} << 0;
    // The rejected A leaves the recorder recording, so Escape is needed to end the row. The caps
    // are then those of the default shortcut.
    QTest::newRow("A alone beeps, Escape keeps the shortcut")
        << u"+a -a +Escape -Escape"_s << ShortcutConfiguration {} << QStringList {u"Alt"_s, u"Space"_s} << 1;
}

void TestShortcutRecorderOnX11::recordsWhatTheUserPresses()
{
    QFETCH(QString, steps);
    QFETCH(ShortcutConfiguration, shortcut);
    QFETCH(QStringList, caps);
    QFETCH(int, beeps);

    clickRecorder();
    QVERIFY2(m_edit->hasFocus(), "the click took the keyboard focus");
    play(steps);
    QTRY_VERIFY(!m_recorder->isRecording());

    QCOMPARE(m_settings->store.shortcut(), shortcut);
    QCOMPARE(m_recorder->caps(), caps);
    QCOMPARE(m_beeps, beeps);
    // Holds for the "Alt+A" row too, whose keys are the window's own shortcut.
    QCOMPARE(m_windowShortcuts, 0);

    // Once recording ends, keys and the window's shortcut work again; typing arrives after
    // anything played before would have.
    play(u"+Alt_L +a -a -Alt_L +x -x"_s);
    // The text must be exactly "x": a letter leaked while recording would stand before it. The
    // Alt+A just played goes to the window's shortcut, so it adds to that count and not to the
    // keys seen by the line edit.
    QTRY_COMPARE(m_edit->text(), u"x"_s);
    QCOMPARE(m_windowShortcuts, 1);
    QCOMPARE(m_editKeys->keys, QStringList {u"X"_s});
}

void TestShortcutRecorderOnX11::keysTakenByAGlobalShortcut_data()
{
    QTest::addColumn<bool>("ourOwn");
    QTest::addColumn<ShortcutConfiguration>("registered");
    QTest::addColumn<QString>("steps");

    // An empty configuration is the default shortcut, Alt+Space.
    QTest::newRow("our own Alt+Space") << true << ShortcutConfiguration {} << u"+Alt_L +space -space -Alt_L"_s;
    QTest::newRow("the desktop's Super+A")
        << false << ShortcutConfiguration {ShortcutTrigger::keyCombo(0, 0x100)} << u"+Super_L +a -a -Super_L"_s;
}

void TestShortcutRecorderOnX11::keysTakenByAGlobalShortcut()
{
    QFETCH(bool, ourOwn);
    QFETCH(ShortcutConfiguration, registered);
    QFETCH(QString, steps);

    // Ours grabs on the app's own connection, the desktop's on a client of its own.
    const auto desktop = X11Display::open();
    QVERIFY(desktop);
    X11HotKeyGrabber grabber(ourOwn ? m_display.get() : desktop.get());
    int fired = 0;
    // Declared after the grabber and the counter it uses, so it is destroyed before them.
    GlobalHotKey hotKey(
        grabber, [] { return true; }, registered, [&fired] { ++fired; });

    clickRecorder();
    play(steps);
    // The grab wins over the recorder: the shortcut fires although recording is on, and the
    // recorder misses the key between the modifier's press and release.
    QTRY_COMPARE(fired, 1);
    // Escape arrives after what the steps left for the app.
    play(u"+Escape -Escape"_s);
    QTRY_VERIFY(!m_recorder->isRecording());

    // The modifier went down and up with a key that never reached the app: not alone.
    QCOMPARE(m_settings->store.shortcut(), ShortcutConfiguration {});
    QCOMPARE(m_beeps, 0);

    // Pressed alone later, it is.
    clickRecorder();
    // Keeps the outer steps: "+Alt_L +space -space -Alt_L" becomes "+Alt_L -Alt_L".
    play(steps.split(u' ').first() + u' ' + steps.split(u' ').last());
    QTRY_VERIFY(!m_recorder->isRecording());
    // 58 is the left Alt key and 55 the left Super key, matching the modifier each row holds.
    QCOMPARE(m_settings->store.shortcut(), ShortcutConfiguration {ShortcutTrigger::modifierKey(ourOwn ? 58 : 55)});
    QCOMPARE(fired, 1);
}

TAMSO_TEST_MAIN(TestShortcutRecorderOnX11)
#include "TestShortcutRecorderOnX11.moc"
