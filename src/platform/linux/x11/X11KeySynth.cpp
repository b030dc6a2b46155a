#include "platform/linux/x11/X11KeySynth.h"

#include "platform/AsyncSleep.h"
#include "platform/linux/x11/MacKeyCodes.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11Keymap.h"

#include <QScopeGuard>
#include <QSet>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <array>

namespace {

// The chord's modifier flags, from the stored shortcut's terms to keysyms; the key
// codes come from the current keymap, so the chord means "Control+V" on any layout.
struct ModifierFlagSymbol
{
    quint64 flag;
    KeySym keysym;
};
constexpr std::array modifierFlagSymbols {ModifierFlagSymbol {KeySynth::shiftFlag, XK_Shift_L},
                                          ModifierFlagSymbol {KeySynth::commandFlag, XK_Control_L}};

// C0 and C1 controls, Delete among them, other than line feed and tab: typed, each
// would reach the target as a control key (Ctrl+C in a terminal).
bool isControlKey(char32_t codePoint)
{
    return codePoint != U'\n' && codePoint != U'\t' && (codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0));
}

} // namespace

struct X11KeySynth::Step
{
    unsigned int keycode = 0;
    unsigned int modifiers = 0;
};

// Lifts Caps Lock and latched modifiers for one typing run; Caps Lock is set again
// on every way out.
class X11KeySynth::KeyboardState
{
public:
    KeyboardState(X11Display& display, const X11Keymap& keymap)
        : m_display(&display)
        , m_capsLock(keymap.lockedModifiers() & LockMask)
    {
        if (keymap.latchedModifiers()) {
            XkbLatchModifiers(display.handle(), XkbUseCoreKbd, keymap.latchedModifiers(), 0);
        }
        if (m_capsLock) {
            XkbLockModifiers(display.handle(), XkbUseCoreKbd, LockMask, 0);
        }
    }
    ~KeyboardState()
    {
        if (m_capsLock && m_display && !m_display->isLost()) {
            XkbLockModifiers(m_display->handle(), XkbUseCoreKbd, LockMask, LockMask);
            m_display->sync();
        }
    }

private:
    QPointer<X11Display> m_display;
    bool m_capsLock;
};

X11KeySynth::X11KeySynth(X11Display* display, const Clock& clock, Scheduler& scheduler)
    : m_display(display)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
}

X11KeySynth::~X11KeySynth()
{
    m_giveBack.reset();
    giveBackLentKeys();
}

bool X11KeySynth::usable() const
{
    return m_display && !m_display->isLost();
}

QCoro::Task<std::optional<X11Keymap>> X11KeySynth::keymapWhenFree(bool allowLevelModifiers,
                                                                  CancellationToken cancellation)
{
    const int polls = int(modifierReleaseTimeout / modifierPollInterval);
    for (int poll = 0;; ++poll) {
        if (!usable()) {
            co_return std::nullopt;
        }
        const QList<unsigned int> lent = m_lent.keys();
        std::optional<X11Keymap> keymap = X11Keymap::read(m_display->handle(), QSet(lent.cbegin(), lent.cend()));
        if (!keymap) {
            co_return std::nullopt;
        }
        const unsigned int blocking =
            allowLevelModifiers ? keymap->commandModifiers() : keymap->heldModifiers() & ~keymap->lockedModifiers();
        if (!blocking) {
            co_return keymap;
        }
        if (poll == polls) {
            co_return std::nullopt;
        }
        co_await asyncSleep(m_scheduler, modifierPollInterval);
        if (cancellation.isCancelled()) {
            co_return std::nullopt;
        }
    }
}

QCoro::Task<bool> X11KeySynth::typeText(QString text, CancellationToken cancellation)
{
    m_giveBack.reset();
    const auto giveBackWhenIdle = qScopeGuard([this] {
        if (!m_lent.isEmpty()) {
            m_giveBack = m_scheduler.singleShot(lentKeyReturnDelay, [this] { giveBackLentKeys(); });
        }
    });

    // The user may still hold the shortcut's modifiers: typing waits for them here.
    std::optional<X11Keymap> keymap = co_await keymapWhenFree(true, cancellation);
    if (cancellation.isCancelled()) {
        throw TypingCancelled(0);
    }
    if (!keymap) {
        co_return false;
    }
    // A key somebody else changed meanwhile (a new layout, say) is no longer ours.
    m_lent.removeIf([&](const auto& lent) { return keymap->lentSymbol(lent.key()) != lent.value().keysym; });
    const KeyboardState keyboard(*m_display, *keymap);

    // The text in runs: each run first changes some lent keys, then presses its keys.
    // A key pressed in a run keeps its character until the run ends.
    struct Run
    {
        QList<std::pair<unsigned int, unsigned long>> remaps;
        QList<Step> steps;
        qsizetype units = 0; // of the text
    };
    QList<Run> runs(1);
    QHash<unsigned int, unsigned long> planned; // what each lent key will carry
    QHash<unsigned int, qint64> lastUse; // for choosing the least recently used key
    for (auto it = m_lent.cbegin(); it != m_lent.cend(); ++it) {
        planned.insert(it.key(), it->keysym);
        lastUse.insert(it.key(), it->lastPressed.count());
    }
    qint64 useClock = m_clock.monotonic().count();
    QSet<unsigned int> usedInRun;
    const QList<unsigned int>& spare = keymap->spareKeycodes();
    const auto leastRecentlyUsed = [&]() -> std::optional<unsigned int> {
        std::optional<unsigned int> chosen;
        for (unsigned int keycode : spare) {
            if (!planned.contains(keycode)) {
                return keycode;
            }
            if (!usedInRun.contains(keycode) && (!chosen || lastUse.value(keycode) < lastUse.value(*chosen))) {
                chosen = keycode;
            }
        }
        return chosen;
    };

    bool complete = true;
    for (const char32_t codePoint : QStringView(text).toUcs4()) {
        if (isControlKey(codePoint)) {
            complete = false;
            break;
        }
        const qsizetype units = QChar::requiresSurrogates(codePoint) ? 2 : 1;
        if (const auto stroke = keymap->strokeFor(codePoint)) {
            runs.last().steps.append({stroke->keycode, stroke->modifiers});
            runs.last().units += units;
            continue;
        }
        const unsigned long keysym = X11Keymap::keysymForCodePoint(codePoint);
        std::optional<unsigned int> keycode;
        for (auto it = planned.cbegin(); it != planned.cend() && !keycode; ++it) {
            if (it.value() == keysym) {
                keycode = it.key();
            }
        }
        if (!keycode) {
            keycode = leastRecentlyUsed();
            if (!keycode && !usedInRun.isEmpty()) {
                runs.append(Run {});
                usedInRun.clear();
                keycode = leastRecentlyUsed();
            }
            if (!keycode) {
                // No key code is free to carry it: the text stops here.
                complete = false;
                break;
            }
            planned.insert(*keycode, keysym);
            runs.last().remaps.append({*keycode, keysym});
        }
        runs.last().steps.append({*keycode, 0});
        runs.last().units += units;
        usedInRun.insert(*keycode);
        lastUse.insert(*keycode, ++useClock);
    }

    qsizetype sentUnits = 0;
    for (const Run& run : runs) {
        if (!run.remaps.isEmpty()) {
            // A key may only change once its last press has surely been read.
            std::chrono::nanoseconds lastPressed {0};
            for (const auto& [keycode, keysym] : run.remaps) {
                lastPressed = std::max(lastPressed, m_lent.value(keycode).lastPressed);
            }
            const std::chrono::nanoseconds wait = lastPressed + lentKeyRestTime - m_clock.monotonic();
            if (lastPressed.count() > 0 && wait.count() > 0) {
                co_await asyncSleep(m_scheduler, std::chrono::ceil<std::chrono::milliseconds>(wait));
                if (!usable()) {
                    co_return false;
                }
            }
        }
        // A run's keys go out without a pause, so nothing can cancel between them.
        if (cancellation.isCancelled()) {
            throw TypingCancelled(sentUnits);
        }
        if (!run.remaps.isEmpty()) {
            if (!remap(run.remaps)) {
                co_return false;
            }
            for (const auto& [keycode, keysym] : run.remaps) {
                m_lent.insert(keycode, {keysym, std::chrono::nanoseconds(0)});
            }
        }
        if (!pressSteps(run.steps, *keymap)) {
            co_return false;
        }
        sentUnits += run.units;
        const std::chrono::nanoseconds pressedAt = m_clock.monotonic();
        for (const Step& step : run.steps) {
            if (const auto lent = m_lent.find(step.keycode); lent != m_lent.end()) {
                lent->lastPressed = pressedAt;
            }
        }
    }
    co_return complete;
}

QCoro::Task<bool> X11KeySynth::postChord(KeyChord chord, CancellationToken cancellation)
{
    const std::optional<quint32> keysym = MacKeyCodes::usKeysymForMacKey(chord.virtualKey);
    if (!keysym) {
        co_return false;
    }
    // A held Shift or Alt would make it another shortcut.
    std::optional<X11Keymap> keymap = co_await keymapWhenFree(false, cancellation);
    cancellation.check();
    if (!keymap) {
        co_return false;
    }
    const std::optional<unsigned int> key = keymap->keycodeOf(*keysym);
    if (!key) {
        co_return false;
    }
    QList<unsigned int> modifiers;
    for (const ModifierFlagSymbol& entry : modifierFlagSymbols) {
        if (chord.modifierFlags & entry.flag) {
            const std::optional<unsigned int> modifier = keymap->keycodeOf(entry.keysym);
            if (!modifier) {
                co_return false;
            }
            modifiers.append(*modifier);
        }
    }

    const KeyboardState keyboard(*m_display, *keymap);
    Display* display = m_display->handle();
    for (unsigned int modifier : std::as_const(modifiers)) {
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    }
    XTestFakeKeyEvent(display, *key, True, CurrentTime);
    XTestFakeKeyEvent(display, *key, False, CurrentTime);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it) {
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    }
    co_return !m_display->sync();
}

bool X11KeySynth::remap(const QList<std::pair<unsigned int, unsigned long>>& keys)
{
    if (!usable()) {
        return false;
    }
    Display* display = m_display->handle();
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb) {
        return false;
    }
    XkbMapChangesRec changes {};
    unsigned int first = 255;
    unsigned int last = 0;
    for (const auto& [keycode, keysym] : keys) {
        // Two equal levels: a single uppercase keysym would be read as a lower and
        // upper case pair by clients of the core protocol, and typed in lower case.
        int types[XkbNumKbdGroups] = {XkbTwoLevelIndex};
        const int groups = keysym == NoSymbol ? 0 : 1;
        if (XkbChangeTypesOfKey(xkb, int(keycode), groups, XkbGroup1Mask, types, &changes) != Success) {
            continue;
        }
        if (groups) {
            KeySym* symbols = XkbKeySymsPtr(xkb, keycode);
            symbols[0] = keysym;
            symbols[1] = keysym;
        }
        first = std::min(first, keycode);
        last = std::max(last, keycode);
    }
    if (first <= last) {
        // One change over the whole span: the keys between are sent back as they are.
        changes.changed |= XkbKeySymsMask;
        changes.first_key_sym = KeyCode(first);
        changes.num_key_syms = last - first + 1;
        XkbChangeMap(display, xkb, &changes);
    }
    XkbFreeKeyboard(xkb, 0, True);
    return !m_display->sync();
}

void X11KeySynth::giveBackLentKeys()
{
    if (m_lent.isEmpty() || !usable()) {
        m_lent.clear();
        return;
    }
    const QList<unsigned int> lent = m_lent.keys();
    const std::optional<X11Keymap> keymap = X11Keymap::read(m_display->handle(), QSet(lent.cbegin(), lent.cend()));
    QList<std::pair<unsigned int, unsigned long>> keys;
    for (auto it = m_lent.cbegin(); it != m_lent.cend(); ++it) {
        // Only what is still ours: a key somebody else has mapped since stays theirs.
        if (keymap && keymap->lentSymbol(it.key()) == it->keysym) {
            keys.append({it.key(), NoSymbol});
        }
    }
    m_lent.clear();
    remap(keys);
}

bool X11KeySynth::pressSteps(const QList<Step>& steps, const X11Keymap& keymap)
{
    Display* display = m_display->handle();
    unsigned int pressed = 0;
    const auto hold = [&](unsigned int wanted) {
        const std::pair<unsigned int, std::optional<unsigned int>> keys[] = {
            {ShiftMask, keymap.shiftKeycode()}, {keymap.levelThreeMask(), keymap.levelThreeKeycode()}};
        for (const auto& [mask, keycode] : keys) {
            if (!keycode || !mask || (wanted & mask) == (pressed & mask)) {
                continue;
            }
            XTestFakeKeyEvent(display, *keycode, (wanted & mask) ? True : False, CurrentTime);
            pressed = (pressed & ~mask) | (wanted & mask);
        }
    };
    for (const Step& step : steps) {
        hold(step.modifiers);
        XTestFakeKeyEvent(display, step.keycode, True, CurrentTime);
        XTestFakeKeyEvent(display, step.keycode, False, CurrentTime);
    }
    hold(0);
    return !m_display->sync();
}
