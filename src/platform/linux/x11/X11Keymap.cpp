/*
 * Turns the X server's keyboard map and modifier state into a snapshot that tells which key and
 * extra modifiers type a given character. The static read does all the talking to the server: it
 * copies the key types, then goes through the key codes once, sorting them into spare keys,
 * modifier keys and typing candidates, and finally ranks the candidates. Later lookups use only
 * those copies, so a layout or modifier change shows up only after another read. strokeFor walks
 * the ranked candidates and relies on modifiersFor to tell which are reachable with the modifiers
 * held. The key type indices stored with candidates are the server's own.
 */
#include "platform/linux/x11/X11Keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <xkbcommon/xkbcommon.h>

namespace {

// The group a key actually uses when the keyboard is in `group`: keys with fewer
// groups wrap, clamp or redirect as their group info says.
unsigned int effectiveGroup(XkbDescPtr xkb, unsigned int keycode, unsigned int group)
{
    // The key must have at least one group, or the clamp and the modulo below break; read skips
    // keys without groups before calling. With two groups and group 2 active, wrapping gives 0 and
    // clamping gives 1.
    const unsigned int groups = XkbKeyNumGroups(xkb, keycode);
    if (group < groups) {
        return group;
    }
    const unsigned char info = XkbKeyGroupInfo(xkb, keycode);
    switch (XkbOutOfRangeGroupAction(info)) {
    case XkbRedirectIntoRange: {
        const unsigned int target = XkbOutOfRangeGroupNumber(info);
        return target < groups ? target : 0;
    }
    case XkbClampIntoRange:
        return groups - 1;
    default:
        return group % groups;
    }
}

bool isKeypad(KeySym keysym)
{
    return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

// Characters only: control keysyms (BackSpace, Escape, Delete…) also have code
// points, and must never be chosen for text.
bool isCharacter(char32_t codePoint)
{
    // A keysym without a character converts to 0, which the lower bound also rejects.
    return codePoint >= 0x20 && codePoint != 0x7f && !(codePoint >= 0x80 && codePoint < 0xa0);
}

} // namespace

std::optional<X11Keymap> X11Keymap::read(Display* display, const QSet<unsigned int>& lent)
{
    XkbStateRec state {};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
    if (!xkb || !xkb->map) {
        if (xkb) {
            XkbFreeKeyboard(xkb, 0, True);
        }
        return std::nullopt;
    }

    X11Keymap keymap;
    keymap.m_heldModifiers = state.base_mods | state.locked_mods;
    keymap.m_lockedModifiers = state.locked_mods;
    keymap.m_latchedModifiers = state.latched_mods;

    for (int t = 0; t < xkb->map->num_types; ++t) {
        const XkbKeyTypeRec& type = xkb->map->types[t];
        KeyLevels levels {type.mods.mask, {}};
        for (int e = 0; e < type.map_count; ++e) {
            // An entry is inactive when its virtual modifiers are bound to no real one. Its mask
            // may then be 0, and keeping it would make the level look reachable with nothing held.
            if (type.map[e].active) {
                levels.entries.append({type.map[e].mods.mask, type.map[e].level});
            }
        }
        // Both lists grow together and skip no type, so a position in them is the server's type
        // index, which candidates and lendingType depend on.
        keymap.m_types.append(levels);
        keymap.m_typeLevels.append(type.num_levels);
    }

    int coreWidth = 0;
    KeySym* core =
        XGetKeyboardMapping(display, KeyCode(xkb->min_key_code), xkb->max_key_code - xkb->min_key_code + 1, &coreWidth);
    keymap.m_keysymsPerKeycode = coreWidth;

    // The counter is wider than a KeyCode, so the loop still ends when the highest code is 255.
    for (unsigned int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        const unsigned char modmap = xkb->map->modmap[keycode];
        if (lent.contains(keycode)) {
            std::optional<QList<unsigned long>> symbols;
            if (XkbKeyNumGroups(xkb, keycode) == 1 && modmap == 0) {
                symbols.emplace();
                for (int level = 0; level < XkbKeyGroupWidth(xkb, keycode, 0); ++level) {
                    symbols->append(XkbKeySymEntry(xkb, keycode, level, 0));
                }
            }
            // An empty entry records that the key is no longer as we left it; such a key goes on
            // through the ordinary checks below and may become a layout key or a spare one.
            keymap.m_lentSymbols.insert(keycode, symbols);
            if (symbols) {
                keymap.m_spareKeycodes.append(keycode);
                continue;
            }
        }
        bool anySymbol = false;
        for (int i = 0; core && i < coreWidth; ++i) {
            // The core map is one flat array with a row per key code: with a lowest code of 8 and
            // a width of 7, the row of code 10 starts at index 14.
            anySymbol = anySymbol || core[(keycode - xkb->min_key_code) * coreWidth + i] != NoSymbol;
        }
        // Key code 8 stands for no key at all; some clients drop its events.
        if (!anySymbol && XkbKeyNumGroups(xkb, keycode) == 0 && modmap == 0 && keycode > 8) {
            keymap.m_spareKeycodes.append(keycode);
            continue;
        }
        if (XkbKeyNumGroups(xkb, keycode) == 0) {
            continue;
        }
        for (unsigned int g = 0; g < XkbKeyNumGroups(xkb, keycode); ++g) {
            const KeySym first = XkbKeySymEntry(xkb, keycode, 0, g);
            // Codes are visited in ascending order, so the lowest key code carrying a keysym is
            // the one kept.
            if (first != NoSymbol && !keymap.m_firstLevelKeys.contains(first)) {
                keymap.m_firstLevelKeys.insert(first, keycode);
            }
        }
        const KeySym first = XkbKeySymEntry(xkb, keycode, 0, effectiveGroup(xkb, keycode, state.group));
        // A modifier key counts only if the modifier map gives it a bit, since pressing it would
        // otherwise change no state. For the third level, key code and mask come from the same
        // key, so pressing the one sets the other.
        if ((first == XK_Shift_L || first == XK_Shift_R) && (modmap & ShiftMask) && !keymap.m_shiftKeycode) {
            keymap.m_shiftKeycode = keycode;
        } else if (first == XK_ISO_Level3_Shift && modmap && !keymap.m_levelThreeKeycode) {
            keymap.m_levelThreeKeycode = keycode;
            keymap.m_levelThreeMask = modmap;
        } else if (first == XK_ISO_Level5_Shift && modmap) {
            keymap.m_levelFiveMask = modmap;
        } else if (first == XK_Num_Lock && modmap) {
            keymap.m_numLockMask = modmap;
        }

        const unsigned int group = effectiveGroup(xkb, keycode, state.group);
        const int type = XkbKeyKeyTypeIndex(xkb, keycode, group);
        const int width = XkbKeyGroupWidth(xkb, keycode, group);
        for (int level = 0; level < width; ++level) {
            const KeySym keysym = XkbKeySymEntry(xkb, keycode, level, group);
            // Keypad keys are left out, so a digit is matched to the main keys and not to one
            // whose level hangs on Num Lock.
            if (keysym == NoSymbol || isKeypad(keysym)) {
                continue;
            }
            char32_t codePoint = xkb_keysym_to_utf32(keysym);
            // Return and Tab convert to control codes that isCharacter rejects, so they are let in
            // here by name.
            if (keysym == XK_Return) {
                codePoint = U'\n';
            } else if (keysym == XK_Tab) {
                codePoint = U'\t';
            } else if (!isCharacter(codePoint)) {
                continue;
            }
            keymap.m_keys[codePoint].append({keycode, level, type});
        }
    }
    if (core) {
        XFree(core);
    }
    XkbFreeKeyboard(xkb, 0, True);

    // Fewest modifiers first, then the lowest key code, as a person would type it.
    for (QList<Candidate>& candidates : keymap.m_keys) {
        // Candidates were appended in key code order, and a stable sort is what keeps that order
        // among equal levels.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.level < b.level; });
    }
    return keymap;
}

std::optional<X11Keymap::Stroke> X11Keymap::strokeFor(char32_t codePoint) const
{
    const auto found = m_keys.constFind(codePoint);
    if (found == m_keys.cend()) {
        return std::nullopt;
    }
    // The best candidate can be out of reach, for instance a first level while Shift is held, so
    // the next ones get their turn.
    for (const Candidate& candidate : *found) {
        if (const auto added = modifiersFor(candidate.type, candidate.level)) {
            return Stroke {candidate.keycode, *added};
        }
    }
    return std::nullopt;
}

std::optional<unsigned int> X11Keymap::modifiersFor(int type, int level) const
{
    if (type < 0 || type >= m_types.size()) {
        return std::nullopt;
    }
    // Caps Lock is cleared while typing; any other held modifier stays in force.
    const unsigned int held = m_heldModifiers & ~LockMask;
    // Only modifiers that have a key to press are offered. With a third-level mask of 0x80 and
    // both keys present, the choices are 0, 0x01, 0x80 and 0x81.
    QList<unsigned int> choices {0};
    if (m_shiftKeycode) {
        choices.append(ShiftMask);
    }
    if (m_levelThreeKeycode) {
        choices.append(m_levelThreeMask);
        if (m_shiftKeycode) {
            choices.append(ShiftMask | m_levelThreeMask);
        }
    }
    return m_types[type].modifiersFor(level, held, choices);
}

X11Keymap::LendingType X11Keymap::lendingType() const
{
    if (m_shiftKeycode && m_levelThreeKeycode && m_levelThreeMask) {
        const unsigned int three = m_levelThreeMask;
        for (int index = 0; index < m_types.size(); ++index) {
            const KeyLevels& type = m_types[index];
            // The mask must match exactly: a type that also looked at Lock, say, could pick
            // another level than the one meant. The level order must be plain, Shift, third, both,
            // as lent symbols are laid out by level.
            if (m_typeLevels[index] == 4 && type.mask == (ShiftMask | three) && type.levelFor(0) == 0
                && type.levelFor(ShiftMask) == 1 && type.levelFor(three) == 2
                && type.levelFor(ShiftMask | three) == 3) {
                return {index, 4};
            }
        }
    }
    // This is one of the canonical types XKB reserves a fixed index for, so it needs no search.
    return {XkbTwoLevelIndex, 2};
}

std::optional<unsigned int> X11Keymap::keycodeOf(unsigned long keysym) const
{
    const auto found = m_firstLevelKeys.constFind(keysym);
    if (found == m_firstLevelKeys.cend()) {
        return std::nullopt;
    }
    return *found;
}

unsigned int X11Keymap::commandModifiers() const
{
    // Masks not found during read are 0 and remove nothing. Holding Control with Caps Lock and Num
    // Lock on Mod2 gives 0x16, of which 0x04, Control, remains.
    const unsigned int levels = ShiftMask | LockMask | m_levelThreeMask | m_levelFiveMask | m_numLockMask;
    return m_heldModifiers & ~levels;
}

unsigned long X11Keymap::keysymForCodePoint(char32_t codePoint)
{
    if (codePoint == U'\n') {
        return XK_Return;
    }
    if (codePoint == U'\t') {
        return XK_Tab;
    }
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff)) {
        return codePoint;
    }
    // Unicode keysyms are the code point plus this bit: U+20AC becomes 0x010020AC. Latin-1
    // characters returned above have keysyms equal to their code points.
    return 0x01000000 | codePoint;
}
