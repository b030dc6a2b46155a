/*
 * Finds the paste chord for a window class by searching a constant table from the top; the first
 * equal name decides, and a name without an entry gets the standard shortcut. No state is kept
 * between calls.
 */
#include "insertion/PasteShortcut.h"

#include <QString>

#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr PasteShortcut controlShiftV {{KeySynth::vKey, KeySynth::commandFlag | KeySynth::shiftFlag}, false};
// xterm and rxvt bind no clipboard paste by default; Shift+Insert pastes the
// primary selection in both.
constexpr PasteShortcut shiftInsert {{KeySynth::insertKey, KeySynth::shiftFlag}, true};

struct TerminalPaste
{
    QLatin1StringView windowClass; // lower case
    PasteShortcut shortcut;
};

constexpr std::array terminals {
    TerminalPaste {"xterm"_L1, shiftInsert},        TerminalPaste {"uxterm"_L1, shiftInsert},
    TerminalPaste {"urxvt"_L1, shiftInsert},        TerminalPaste {"gnome-terminal"_L1, controlShiftV},
    TerminalPaste {"konsole"_L1, controlShiftV},    TerminalPaste {"xfce4-terminal"_L1, controlShiftV},
    TerminalPaste {"tilix"_L1, controlShiftV},      TerminalPaste {"terminator"_L1, controlShiftV},
    TerminalPaste {"kitty"_L1, controlShiftV},      TerminalPaste {"alacritty"_L1, controlShiftV},
    TerminalPaste {"wezterm"_L1, controlShiftV},    TerminalPaste {"st"_L1, controlShiftV},
    TerminalPaste {"foot"_L1, controlShiftV},       TerminalPaste {"qterminal"_L1, controlShiftV},
    TerminalPaste {"lxterminal"_L1, controlShiftV}, TerminalPaste {"mate-terminal"_L1, controlShiftV},
};

} // namespace

// Only the part after the last dot is looked up: in "org.wezfurlong.wezterm" that dot is at index
// 14, so sliced(15) leaves "wezterm". Without a dot lastIndexOf() gives -1 and sliced(0) keeps the
// whole name; an empty name matches no entry.
PasteShortcut pasteShortcutFor(QStringView windowClass)
{
    // Some name themselves in reverse-domain form ("org.wezfurlong.wezterm").
    const QStringView name = windowClass.sliced(windowClass.lastIndexOf(u'.') + 1);
    for (const TerminalPaste& terminal : terminals) {
        // The whole name must be equal: a prefix or substring test would let the short "st" claim
        // unrelated applications.
        if (name.compare(terminal.windowClass, Qt::CaseInsensitive) == 0) {
            return terminal.shortcut;
        }
    }
    return standardPasteShortcut;
}
