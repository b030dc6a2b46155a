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
    qsizetype units = 0; // of the text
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
    , m_ping(display, clock)
{
}

X11KeySynth::~X11KeySynth()
{
    m_giveBack.reset();
    giveBackLentKeys(true);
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

bool X11KeySynth::isRead(const Press& press) const
{
    if (press.ping) {
        return m_ping.isAnswered(press.window, press.ping) || m_ping.silence(press.window) >= pingSilenceLimit;
    }
    return m_clock.monotonic() - press.at >= lentKeyRestTime;
}

QCoro::Task<bool> X11KeySynth::pingAnswered(unsigned long window, quint32 ping, CancellationToken cancellation)
{
    // Short steps, so that a cancel is heard while a target is slow to answer.
    constexpr std::chrono::milliseconds step {50};
    for (;;) {
        m_ping.readAnswers();
        if (!usable() || cancellation.isCancelled() || m_ping.isAnswered(window, ping)
            || m_ping.silence(window) >= pingSilenceLimit) {
            break;
        }
        co_await m_ping.nextAnswer(m_scheduler, step);
    }
    co_return m_ping.isAnswered(window, ping) || cancellation.isCancelled();
}

QList<X11KeySynth::Press> X11KeySynth::changedPresses(const QList<std::pair<unsigned int, LentKey>>& keys) const
{
    QList<Press> presses;
    for (const auto& [keycode, planned] : keys) {
        const auto lent = m_lent.constFind(keycode);
        if (lent == m_lent.cend()) {
            continue;
        }
        for (qsizetype level = 0; level < lent->pressed.size() && level < planned.keysyms.size(); ++level) {
            if (lent->pressed[level] && lent->keysyms.value(level) != planned.keysyms[level]) {
                presses.append(*lent->pressed[level]);
            }
        }
    }
    return presses;
}

QCoro::Task<bool> X11KeySynth::pressesRead(QList<Press> presses, CancellationToken cancellation)
{
    bool waited = false;
    std::chrono::nanoseconds lastRested {0};
    for (const Press& press : std::as_const(presses)) {
        if (!press.ping) {
            lastRested = std::max(lastRested, press.at);
            continue;
        }
        if (m_ping.isAnswered(press.window, press.ping)) {
            continue;
        }
        waited = true;
        // A target that stopped answering would read a key lent again as the new character.
        const bool answered = co_await pingAnswered(press.window, press.ping, cancellation);
        if (!answered) {
            co_return false;
        }
    }
    const std::chrono::nanoseconds rest = lastRested + lentKeyRestTime - m_clock.monotonic();
    if (lastRested.count() > 0 && rest.count() > 0) {
        waited = true;
        co_await asyncSleep(m_scheduler, std::chrono::ceil<std::chrono::milliseconds>(rest));
    }
    if (cancellation.isCancelled()) {
        co_return true;
    }
    if (!waited || !usable()) {
        co_return usable();
    }
    // The user may have started a shortcut meanwhile: the next letters would be part of it.
    const std::optional<X11Keymap> keymap = co_await keymapWhenFree(true, cancellation);
    co_return keymap.has_value() || cancellation.isCancelled();
}

QCoro::Task<bool> X11KeySynth::typeText(QString text, CancellationToken cancellation)
{
    m_giveBack.reset();
    const auto giveBackWhenIdle = qScopeGuard([this] {
        if (!m_lent.isEmpty()) {
            m_giveBack = m_scheduler.singleShot(lentKeyReturnDelay, [this] { giveBackLentKeys(false); });
        }
    });

    // The user may still hold the shortcut's modifiers: typing waits for them here.
    std::optional<X11Keymap> keymap = co_await keymapWhenFree(true, cancellation);
    // Whom to ask whether lent keys have been read.
    const std::optional<X11WindowPing::Window> reader = keymap ? m_ping.focusedWindow() : std::nullopt;
    if (cancellation.isCancelled()) {
        throw TypingCancelled(0);
    }
    if (!keymap) {
        co_return false;
    }
    // A key somebody else changed meanwhile (a new layout, say) is no longer ours.
    m_lent.removeIf([&](const auto& lent) { return keymap->lentSymbols(lent.key()) != lent.value().keysyms; });
    const KeyboardState keyboard(*m_display, *keymap);
    const X11Keymap::LendingType type = keymap->lendingType();
    // The levels of a lent key that can be typed with the modifiers held now.
    QList<int> levels;
    for (int level = 0; level < type.levels; ++level) {
        if (keymap->modifiersFor(type.index, level)) {
            levels.append(level);
        }
    }

    // The text in runs: each run first changes some lent keys, then presses its keys.
    // A key level pressed in a run keeps its character until the run ends.
    struct Run
    {
        QList<std::pair<unsigned int, LentKey>> remaps; // each key's levels as the run needs them
        QList<Step> steps;
    };
    using Slot = std::pair<unsigned int, int>; // key code, level
    QList<Run> runs(1);
    QHash<unsigned int, LentKey> planned = m_lent; // what each lent key will carry
    QHash<Slot, qint64> lastUse; // for choosing the least recently used level
    for (auto it = m_lent.cbegin(); it != m_lent.cend(); ++it) {
        for (qsizetype level = 0; level < it->pressed.size(); ++level) {
            if (it->pressed[level]) {
                lastUse.insert({it.key(), int(level)}, it->pressed[level]->at.count());
            }
        }
    }
    qint64 useClock = m_clock.monotonic().count();
    QSet<Slot> usedInRun;
    const QList<unsigned int>& spare = keymap->spareKeycodes();
    // A key whose levels are laid out for another type (the held modifiers, or the
    // layout, changed) is laid out anew; its characters are lent again.
    const auto fits = [&](const LentKey& key) {
        return key.keysyms.size() == type.levels;
    };
    const auto chooseSlot = [&]() -> std::optional<Slot> {
        // A free level first, of a key lent already or not yet, then the least recently used.
        std::optional<Slot> chosen;
        for (unsigned int keycode : spare) {
            const auto key = planned.constFind(keycode);
            for (const int level : std::as_const(levels)) {
                const Slot slot {keycode, level};
                if (key == planned.cend() || !fits(*key) || !key->lent[level]) {
                    return slot;
                }
                if (!usedInRun.contains(slot) && (!chosen || lastUse.value(slot) < lastUse.value(*chosen))) {
                    chosen = slot;
                }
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
            runs.last().steps.append({stroke->keycode, stroke->modifiers, units});
            continue;
        }
        const unsigned long keysym = X11Keymap::keysymForCodePoint(codePoint);
        std::optional<Slot> slot;
        for (auto it = planned.cbegin(); it != planned.cend() && !slot; ++it) {
            if (!fits(*it)) {
                continue;
            }
            for (const int level : std::as_const(levels)) {
                if (it->lent[level] && it->keysyms[level] == keysym) {
                    slot = Slot {it.key(), level};
                    break;
                }
            }
        }
        if (!slot) {
            slot = chooseSlot();
            if (!slot && !usedInRun.isEmpty()) {
                runs.append(Run {});
                usedInRun.clear();
                slot = chooseSlot();
            }
            if (!slot) {
                // No key level is free to carry it: the text stops here.
                complete = false;
                break;
            }
            LentKey& key = planned[slot->first];
            if (!fits(key)) {
                key = LentKey {QList<unsigned long>(type.levels, NoSymbol), QList<bool>(type.levels, false),
                               QList<std::optional<Press>>(type.levels)};
            }
            key.lent[slot->second] = true;
            key.keysyms[slot->second] = keysym;
            // Levels carrying nothing copy the first that does.
            const unsigned long copied = key.keysyms[key.lent.indexOf(true)];
            for (int level = 0; level < type.levels; ++level) {
                if (!key.lent[level]) {
                    key.keysyms[level] = copied;
                }
            }
            QList<std::pair<unsigned int, LentKey>>& remaps = runs.last().remaps;
            const auto same = std::find_if(remaps.begin(), remaps.end(),
                                           [&](const auto& entry) { return entry.first == slot->first; });
            if (same != remaps.end()) {
                same->second = key;
            } else {
                remaps.append({slot->first, key});
            }
        }
        runs.last().steps.append({slot->first, *keymap->modifiersFor(type.index, slot->second), units});
        usedInRun.insert(*slot);
        lastUse.insert(*slot, ++useClock);
    }

    qsizetype sentUnits = 0;
    for (const Run& run : runs) {
        // A level may only carry another character once its last press has surely been read.
        if (!run.remaps.isEmpty()) {
            const QList<Press> presses = changedPresses(run.remaps);
            const bool read = co_await pressesRead(presses, cancellation);
            if (!read) {
                co_return false;
            }
        }
        if (cancellation.isCancelled()) {
            throw TypingCancelled(sentUnits);
        }
        if (!run.remaps.isEmpty()) {
            QList<std::pair<unsigned int, QList<unsigned long>>> keys;
            for (const auto& [keycode, key] : run.remaps) {
                keys.append({keycode, key.keysyms});
            }
            if (!remap(keys, type.index)) {
                co_return false;
            }
            for (const auto& [keycode, key] : run.remaps) {
                LentKey& lent = m_lent[keycode];
                // What was pressed on a level that keeps its character stays to be read.
                QList<std::optional<Press>> pressed(key.keysyms.size());
                for (qsizetype level = 0; level < pressed.size(); ++level) {
                    if (lent.keysyms.value(level) == key.keysyms[level] && level < lent.pressed.size()) {
                        pressed[level] = lent.pressed[level];
                    }
                }
                lent = key;
                lent.pressed = pressed;
            }
        }
        // Where the target answers pings, lent keys go out in slices, each followed by a
        // ping, and a slice waits for the answer to the one before the last, also across
        // runs and calls: the target never has more than two slices to take in, so its
        // answers keep coming while it reads.
        const bool confirmed = reader && std::any_of(run.steps.cbegin(), run.steps.cend(), [this](const Step& step) {
                                   return m_lent.contains(step.keycode);
                               });
        for (qsizetype first = 0; first < run.steps.size();) {
            // Slices sent to another window are no backlog of this one.
            if (confirmed && m_olderSlice && m_olderSlice->window == *reader) {
                const QList<Press> presses {*m_olderSlice};
                const bool read = co_await pressesRead(presses, cancellation);
                if (!read) {
                    co_return false;
                }
            }
            if (cancellation.isCancelled()) {
                throw TypingCancelled(sentUnits);
            }
            const QList<Step> slice = run.steps.mid(first, confirmed ? stepsPerPing : run.steps.size());
            first += slice.size();
            if (!pressSteps(slice, *keymap)) {
                co_return false;
            }
            Press press {m_clock.monotonic()};
            // Asked after the keys, its answer comes once they have been read.
            if (const std::optional<quint32> ping = confirmed ? m_ping.send(*reader) : std::nullopt) {
                press.ping = *ping;
                press.window = *reader;
                m_olderSlice = std::exchange(m_newerSlice, press);
            }
            for (const Step& step : slice) {
                sentUnits += step.units;
                if (const auto lent = m_lent.find(step.keycode); lent != m_lent.end()) {
                    for (int level = 0; level < lent->lent.size(); ++level) {
                        if (lent->lent[level] && keymap->modifiersFor(type.index, level) == step.modifiers) {
                            lent->pressed[level] = press;
                        }
                    }
                }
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

bool X11KeySynth::remap(const QList<std::pair<unsigned int, QList<unsigned long>>>& keys, int type)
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
    for (const auto& [keycode, keysyms] : keys) {
        int types[XkbNumKbdGroups] = {type};
        const int groups = keysyms.isEmpty() ? 0 : 1;
        if (XkbChangeTypesOfKey(xkb, int(keycode), groups, XkbGroup1Mask, types, &changes) != Success) {
            continue;
        }
        if (groups) {
            KeySym* symbols = XkbKeySymsPtr(xkb, keycode);
            for (int level = 0; level < XkbKeyGroupWidth(xkb, keycode, 0) && level < keysyms.size(); ++level) {
                symbols[level] = keysyms[level];
            }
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

void X11KeySynth::giveBackLentKeys(bool all)
{
    m_giveBack.reset();
    if (m_lent.isEmpty() || !usable()) {
        m_lent.clear();
        return;
    }
    const QList<unsigned int> lent = m_lent.keys();
    const std::optional<X11Keymap> keymap = X11Keymap::read(m_display->handle(), QSet(lent.cbegin(), lent.cend()));
    QList<std::pair<unsigned int, QList<unsigned long>>> keys;
    for (auto it = m_lent.begin(); it != m_lent.end();) {
        // A key pressed since typing went idle, or not yet read, stays lent for now.
        const bool read =
            all || std::all_of(it->pressed.cbegin(), it->pressed.cend(), [this](const auto& press) {
                return !press || (m_clock.monotonic() - press->at >= lentKeyReturnDelay && isRead(*press));
            });
        if (!read) {
            ++it;
            continue;
        }
        // Only what is still ours: a key somebody else has mapped since stays theirs.
        if (keymap && keymap->lentSymbols(it.key()) == it->keysyms) {
            keys.append({it.key(), QList<unsigned long>()});
        }
        it = m_lent.erase(it);
    }
    remap(keys, XkbOneLevelIndex);
    if (m_lent.isEmpty()) {
        m_ping.forgetAll();
        m_olderSlice.reset();
        m_newerSlice.reset();
    } else {
        m_giveBack = m_scheduler.singleShot(lentKeyReturnDelay, [this] { giveBackLentKeys(false); });
    }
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
