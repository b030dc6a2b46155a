// Synthetic typing into another application under Xvfb: every character arrives
// exactly, on any layout and whatever modifiers are held, and the keymap is left
// as it was found. On a desktop of its own, as it changes the layout.
#include "PrivateDesktop.h"
#include "StartedTask.h"
#include "TargetApp.h"
#include "TestMain.h"
#include "insertion/TypingChunks.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11KeySynth.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The core mapping and the XKB group count of every key: what a typing run must
// leave as it found it.
QByteArray keymapSnapshot(Display* display)
{
    int min = 0;
    int max = 0;
    XDisplayKeycodes(display, &min, &max);
    int width = 0;
    KeySym* symbols = XGetKeyboardMapping(display, KeyCode(min), max - min + 1, &width);
    QByteArray snapshot(reinterpret_cast<const char*>(symbols), qsizetype(sizeof(KeySym)) * (max - min + 1) * width);
    XFree(symbols);
    XkbDescPtr xkb = XkbGetMap(display, XkbKeySymsMask, XkbUseCoreKbd);
    for (int keycode = min; keycode <= max; ++keycode) {
        snapshot.append(char(XkbKeyNumGroups(xkb, keycode)));
    }
    XkbFreeKeyboard(xkb, 0, True);
    return snapshot;
}

unsigned int baseModifiers(Display* display)
{
    XkbStateRec state {};
    XkbGetState(display, XkbUseCoreKbd, &state);
    return state.base_mods;
}

// The focused window's WM_PROTOCOLS without the window manager's ping, as a toolkit
// that does not answer pings lists them; restored by the returned guard.
auto withoutPing(Display* display)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    Atom* listed = nullptr;
    int count = 0;
    QList<Atom> before;
    if (XGetWMProtocols(display, focus, &listed, &count)) {
        before = QList<Atom>(listed, listed + count);
        XFree(listed);
    }
    QList<Atom> after = before;
    after.removeAll(XInternAtom(display, "_NET_WM_PING", False));
    XSetWMProtocols(display, focus, after.data(), int(after.size()));
    XSync(display, False);
    return qScopeGuard([display, focus, before]() mutable {
        XSetWMProtocols(display, focus, before.data(), int(before.size()));
        XSync(display, False);
    });
}

// `count` different characters that no layout has, `step` code points apart.
QString distinctCharacters(char32_t first, char32_t step, qsizetype count = 120)
{
    QString distinct;
    for (char32_t c = first; distinct.size() < count; c += step) {
        distinct.append(QChar(c));
    }
    return distinct;
}

bool setLayout(const QByteArray& display, const QString& layout)
{
    return QProcess::execute(u"setxkbmap"_s, {u"-display"_s, QString::fromLatin1(display), layout}) == 0;
}

} // namespace

class TestX11KeySynth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void textArrivesExactly_data();
    void textArrivesExactly();
    void shortcutModifiersAreWaitedFor_data();
    void shortcutModifiersAreWaitedFor();
    void aTargetThatStopsReadingEndsTheTyping();
    void aShortcutPressedWhileTypingWaitsIsWaitedFor();
    void controlCharactersAreNeverKeys();
    void pasteChord();

private:
    bool typeAll(const QString& text);
    void holdKey(KeySym keysym, bool down);
    bool keysRead();
    // Empties and focuses `field`; the target holds its event loop `holdMs` after every
    // 20 keys (0: never) until the returned guard goes.
    QScopeGuard<std::function<void()>> readLate(const QString& field, int holdMs);

    PrivateDesktop m_desktop;
    std::unique_ptr<X11Display> m_display;
    SystemClock m_clock;
    QtScheduler m_scheduler;
    std::unique_ptr<X11KeySynth> m_keys;
    TargetApp m_target;
    int m_marks = 0;
};

void TestX11KeySynth::initTestCase()
{
    QVERIFY(m_desktop.start());
    m_display = X11Display::open(m_desktop.displayName());
    QVERIFY(m_display);
    m_keys = std::make_unique<X11KeySynth>(m_display.get(), m_clock, m_scheduler);
    QProcessEnvironment environment = m_desktop.environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    QVERIFY(m_target.start(environment));
    m_target.request(u"activate"_s);
    QVERIFY(m_target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); }));
    // Active is not yet reading keys: the first typing starts once it does.
    QVERIFY(keysRead());
}

void TestX11KeySynth::cleanup()
{
    setLayout(m_desktop.displayName(), u"us"_s);
}

bool TestX11KeySynth::typeAll(const QString& text)
{
    for (QStringView chunk : typingChunks(text)) {
        if (!QCoro::waitFor(m_keys->typeText(chunk.toString(), {}))) {
            return false;
        }
    }
    return true;
}

void TestX11KeySynth::holdKey(KeySym keysym, bool down)
{
    Display* display = m_display->handle();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
    XSync(display, False);
}

// Whether the target has read every key sent so far: it reports a key pressed
// after them only once it has, after the text they made. (Its first keys can
// take long: a quiet spell says nothing.)
bool TestX11KeySynth::keysRead()
{
    const int mark = ++m_marks;
    holdKey(XK_F12, true);
    holdKey(XK_F12, false);
    return m_target.waitForEvent([mark](const QJsonObject& e) {
        return e.value(u"event"_s) == u"mark"_s && e.value(u"count"_s).toInt() == mark;
    });
}

QScopeGuard<std::function<void()>> TestX11KeySynth::readLate(const QString& field, int holdMs)
{
    m_target.request(u"setText"_s, {{u"field"_s, field}, {u"text"_s, QString()}});
    m_target.request(u"focus"_s, {{u"field"_s, field}});
    m_target.request(u"holdEvery"_s, {{u"keys"_s, holdMs > 0 ? 20 : 0}, {u"ms"_s, holdMs}});
    return QScopeGuard<std::function<void()>>([this] { m_target.request(u"holdEvery"_s, {{u"keys"_s, 0}}); });
}

void TestX11KeySynth::textArrivesExactly_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("held"); // "shift" or "caps", or empty
    // The target holds its event loop this long after every 20 keys (0: never), as a
    // busy application reads its keys late: longer than a lent key would rest.
    QTest::addColumn<int>("holdMs");
    // Whether the target lists the window manager's ping (a Qt application does).
    QTest::addColumn<bool>("pings");

    const QString mixed = u"aé€😀 Ærø ß 日本"_s;
    QString printable;
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        printable.append(QChar(c));
    }
    QTest::newRow("us") << u"us"_s << u"line"_s << mixed << QString() << 0 << true;
    QTest::newRow("de, € by AltGr") << u"de"_s << u"line"_s << mixed << QString() << 0 << true;
    QTest::newRow("Shift held") << u"us"_s << u"line"_s << mixed << u"shift"_s << 0 << true;
    QTest::newRow("Caps Lock on") << u"us"_s << u"line"_s << mixed + u" Ab"_s << u"caps"_s << 0 << true;
    QTest::newRow("line feed into the plain-text edit") << u"us"_s << u"plain"_s << u"a\nb"_s << QString() << 0 << true;
    QTest::newRow("printable ASCII on us") << u"us"_s << u"line"_s << printable << QString() << 0 << true;
    QTest::newRow("printable ASCII on de") << u"de"_s << u"line"_s << printable << QString() << 0 << true;
    // More characters than spare key codes: each key carries several.
    const QString japanese =
        u"日本語の文章を入力するテストです。漢字とかなと記号が混ざっています。東京大阪名古屋福岡札幌仙台広島神戸"_s;
    QTest::newRow("more characters than spare keys")
        << u"us"_s << u"plain"_s << japanese.repeated(2) << QString() << 0 << true;
    // Far more distinct characters than the spare keys' levels: levels are lent again and again.
    const QString distinct = distinctCharacters(U'一', 3);
    QTest::newRow("more characters than key levels") << u"us"_s << u"plain"_s << distinct << QString() << 0 << true;
    QTest::newRow("Shift held, more characters than key levels")
        << u"us"_s << u"plain"_s << distinct << u"shift"_s << 0 << true;
    // A target that reads late gets what each level carried when it was pressed.
    QTest::newRow("more characters than spare keys, read late")
        << u"us"_s << u"plain"_s << japanese.repeated(2) << QString() << 700 << true;
    // Levels lent again while the target is still reading: its answers to pings say when.
    QTest::newRow("more characters than key levels, read late")
        << u"us"_s << u"plain"_s << distinct << QString() << 700 << true;
    // Without pings, a pressed level rests before it is lent again.
    QTest::newRow("more characters than key levels, a target without pings")
        << u"us"_s << u"plain"_s << distinct << QString() << 0 << false;
}

void TestX11KeySynth::textArrivesExactly()
{
    QFETCH(QString, layout);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, held);
    QFETCH(int, holdMs);
    QFETCH(bool, pings);

    QVERIFY(setLayout(m_desktop.displayName(), layout));
    const auto readPromptly = readLate(field, holdMs);
    Display* display = m_display->handle();
    const QByteArray keymapBefore = keymapSnapshot(display);
    std::optional<decltype(withoutPing(display))> pingsBack;
    if (!pings) {
        pingsBack.emplace(withoutPing(display));
    }

    if (held == u"shift"_s) {
        holdKey(XK_Shift_L, true);
    } else if (held == u"caps"_s) {
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
        XSync(display, False);
    }
    const bool typed = typeAll(text);
    const bool read = keysRead();
    const QString arrived = m_target.text(field);
    if (held == u"shift"_s) {
        holdKey(XK_Shift_L, false);
    } else if (held == u"caps"_s) {
        XkbStateRec state {};
        XkbGetState(display, XkbUseCoreKbd, &state);
        QCOMPARE(state.locked_mods & LockMask, unsigned(LockMask)); // set again afterwards
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);
        XSync(display, False);
    }

    QVERIFY(typed);
    QVERIFY(read);
    QCOMPARE(arrived, text);
    // Lent keys go back once typing has rested.
    QTRY_COMPARE_WITH_TIMEOUT(keymapSnapshot(display), keymapBefore, 5000);
    QCOMPARE(baseModifiers(display), 0u);
}

void TestX11KeySynth::shortcutModifiersAreWaitedFor_data()
{
    QTest::addColumn<int>("releaseAfterMs"); // -1: never
    QTest::addColumn<int>("cancelAfterMs"); // -1: never
    QTest::addColumn<bool>("typed");

    QTest::newRow("released while waiting") << 300 << -1 << true;
    QTest::newRow("held too long") << -1 << -1 << false;
    // The dictation ended meanwhile: the release must not set the old words off.
    QTest::newRow("cancelled while waiting") << 300 << 150 << false;
}

void TestX11KeySynth::shortcutModifiersAreWaitedFor()
{
    QFETCH(int, releaseAfterMs);
    QFETCH(int, cancelAfterMs);
    QFETCH(bool, typed);

    m_target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, QString()}});
    m_target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    holdKey(XK_Alt_L, true);
    if (releaseAfterMs >= 0) {
        QTimer::singleShot(releaseAfterMs, this, [this] { holdKey(XK_Alt_L, false); });
    }
    CancellationToken cancellation;
    if (cancelAfterMs >= 0) {
        QTimer::singleShot(cancelAfterMs, this, [&cancellation] { cancellation.cancel(); });
    }
    const auto typing = startTask(m_keys->typeText(u"after"_s, cancellation));
    QTRY_VERIFY_WITH_TIMEOUT(typing->finished, 5000);
    QTest::qWait(std::max(releaseAfterMs, 0)); // past the release in every row
    holdKey(XK_Alt_L, false);
    QCOMPARE(typing->value.value_or(false), typed);
    const auto cancelled = typing->errorAs<TypingCancelled>();
    QCOMPARE(bool(cancelled), cancelAfterMs >= 0);
    if (cancelled) {
        QCOMPARE(cancelled->typedUnits(), 0);
    }
    QVERIFY(keysRead());
    QCOMPARE(m_target.text(u"line"_s), typed ? u"after"_s : QString());
}

// A target that stops reading (hung, or busy far beyond a ping's patience) would read
// a level lent again as its new character: the typing ends there, and what arrived is
// exactly the text up to that point.
void TestX11KeySynth::aTargetThatStopsReadingEndsTheTyping()
{
    const QString distinct = distinctCharacters(U'丁', 5);
    const auto readPromptly = readLate(u"plain"_s, int((X11KeySynth::pingSilenceLimit + 2s).count()));

    const auto typing = startTask(m_keys->typeText(distinct, {}));
    QTRY_VERIFY_WITH_TIMEOUT(typing->finished, 60000);
    QCOMPARE(typing->value, std::optional(false));
    m_target.request(u"holdEvery"_s, {{u"keys"_s, 0}});
    QVERIFY(keysRead());
    const QString arrived = m_target.text(u"plain"_s);
    QVERIFY2(!arrived.isEmpty() && arrived.size() < distinct.size(), qPrintable(arrived));
    QCOMPARE(arrived, distinct.first(arrived.size()));
}

// Typing waits for a slow target, and the user presses Control meanwhile: the
// letters still to come would be shortcuts, so they wait for its release.
void TestX11KeySynth::aShortcutPressedWhileTypingWaitsIsWaitedFor()
{
    const QString distinct = distinctCharacters(U'丂', 7);
    const auto readPromptly = readLate(u"plain"_s, 300);

    const auto typing = startTask(m_keys->typeText(distinct, {}));
    // This runs only while the typing waits; Control stays down over several of the
    // target's holds, and is let go before typing would give up waiting for it.
    QTest::qWait(300);
    QVERIFY(!typing->finished);
    holdKey(XK_Control_L, true);
    QTest::qWait(int(X11KeySynth::modifierReleaseTimeout.count()) * 8 / 10);
    holdKey(XK_Control_L, false);
    QTRY_VERIFY_WITH_TIMEOUT(typing->finished, 60000);
    QCOMPARE(typing->value, std::optional(true));
    m_target.request(u"holdEvery"_s, {{u"keys"_s, 0}});
    QVERIFY(keysRead());
    QCOMPARE(m_target.text(u"plain"_s), distinct);
}

void TestX11KeySynth::controlCharactersAreNeverKeys()
{
    m_target.request(u"setText"_s, {{u"field"_s, u"plain"_s}, {u"text"_s, QString()}});
    m_target.request(u"focus"_s, {{u"field"_s, u"plain"_s}});
    // Typed, the carriage return would be Return and the next one Ctrl+A (select all).
    QVERIFY(!QCoro::waitFor(m_keys->typeText(u"ab\rcd\x01"
                                             u"e"_s,
                                             {})));
    QVERIFY(!QCoro::waitFor(m_keys->typeText(u"\x7f\u009b"_s, {})));
    QVERIFY(QCoro::waitFor(m_keys->typeText(u"\tf\ng"_s, {})));
    QVERIFY(keysRead());
    QCOMPARE(m_target.text(u"plain"_s), u"ab\tf\ng"_s);
}

void TestX11KeySynth::pasteChord()
{
    m_target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, QString()}});
    m_target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    m_target.request(u"copy"_s, {{u"formats"_s, QJsonObject {{u"text/plain"_s, u"pasted"_s}}}});
    QVERIFY(QCoro::waitFor(m_keys->postChord({9, KeySynth::commandFlag}, {})));
    QVERIFY(m_target.waitForText(u"line"_s, u"pasted"_s));
    QCOMPARE(baseModifiers(m_display->handle()), 0u);
}

TAMSO_TEST_GUI_MAIN(TestX11KeySynth)
#include "TestX11KeySynth.moc"
