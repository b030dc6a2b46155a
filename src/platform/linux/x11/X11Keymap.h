#pragma once

#include "platform/linux/x11/KeyLevels.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

typedef struct _XDisplay Display;

// The keyboard as the X server has it at one moment: the keys of the active group
// with the characters they produce, the modifiers held, and the key codes that
// carry no symbol at all (free to borrow for characters the layout lacks).
class X11Keymap
{
public:
    // A key and the level modifiers to hold while pressing it.
    struct Stroke
    {
        unsigned int keycode = 0;
        unsigned int modifiers = 0;
    };

    // Reads the keymap and the keyboard state; nothing when the server has no XKB.
    // `lent` are key codes we mapped to characters ourselves: they count as spare and
    // are not offered as layout keys.
    static std::optional<X11Keymap> read(Display* display, const QSet<unsigned int>& lent = {});

    // The layout's key that types `codePoint` ("\n" by Return, "\t" by Tab) with the
    // modifiers held now, adding Shift and/or the third-level shift if needed. Keys are
    // matched by the character their keysym stands for, so legacy keysyms such as
    // EuroSign count.
    std::optional<Stroke> strokeFor(char32_t codePoint) const;
    // A key whose first level is `keysym`, in any group; for modifier keys and chords.
    std::optional<unsigned int> keycodeOf(unsigned long keysym) const;

    const QList<unsigned int>& spareKeycodes() const { return m_spareKeycodes; }
    // The keysyms a lent key code carries now, by level; nothing when somebody else
    // changed it so that it has more than one group or is a modifier (a new layout was
    // loaded, say).
    std::optional<QList<unsigned long>> lentSymbols(unsigned int keycode) const { return m_lentSymbols.value(keycode); }

    // The key type lent keys get: one character on each of four levels (none, Shift,
    // the third-level shift, both) where the layout has a third-level shift, else on
    // each of two.
    struct LendingType
    {
        int index = 0;
        int levels = 0;
    };
    LendingType lendingType() const;
    // The modifiers to add to those held so that a key of type `type` types its
    // level `level`; nothing when no choice does (Shift held rules out the first level).
    std::optional<unsigned int> modifiersFor(int type, int level) const;
    int keysymsPerKeycode() const { return m_keysymsPerKeycode; }
    std::optional<unsigned int> shiftKeycode() const { return m_shiftKeycode; }
    std::optional<unsigned int> levelThreeKeycode() const { return m_levelThreeKeycode; }
    unsigned int levelThreeMask() const { return m_levelThreeMask; }
    // Modifiers the user holds down or has locked (Caps Lock included); latched ones
    // are not counted, as typing clears them.
    unsigned int heldModifiers() const { return m_heldModifiers; }
    unsigned int lockedModifiers() const { return m_lockedModifiers; }
    unsigned int latchedModifiers() const { return m_latchedModifiers; }
    // Of the held modifiers, those that turn keys into shortcuts (Control, Alt, Super…)
    // rather than choosing a level.
    unsigned int commandModifiers() const;

    // The keysym typing `codePoint` needs: Return and Tab for line feed and tab, the
    // Latin-1 keysym or the Unicode keysym otherwise.
    static unsigned long keysymForCodePoint(char32_t codePoint);

private:
    struct Candidate
    {
        unsigned int keycode;
        int level;
        int type;
    };

    QHash<char32_t, QList<Candidate>> m_keys; // by character, best first
    QList<KeyLevels> m_types;
    QList<int> m_typeLevels; // how many levels each type has
    QList<unsigned int> m_spareKeycodes;
    int m_keysymsPerKeycode = 0;
    std::optional<unsigned int> m_shiftKeycode;
    std::optional<unsigned int> m_levelThreeKeycode;
    unsigned int m_levelThreeMask = 0;
    unsigned int m_levelFiveMask = 0;
    unsigned int m_numLockMask = 0;
    unsigned int m_heldModifiers = 0;
    unsigned int m_lockedModifiers = 0;
    unsigned int m_latchedModifiers = 0;
    QHash<unsigned long, unsigned int> m_firstLevelKeys;
    QHash<unsigned int, std::optional<QList<unsigned long>>> m_lentSymbols;
};
