#pragma once

#include "platform/KeySynth.h"

#include <QStringView>

// How the keyboard pastes into an application: the chord, and whether it pastes the
// primary selection (the text selected last) instead of the clipboard.
struct PasteShortcut
{
    KeyChord chord;
    bool pastesPrimarySelection = false;

    friend bool operator==(const PasteShortcut&, const PasteShortcut&) = default;
};

// Control+V from the clipboard: what applications other than terminals take.
inline constexpr PasteShortcut standardPasteShortcut {{KeySynth::vKey, KeySynth::commandFlag}, false};

// The paste shortcut of the application whose window class is `windowClass`.
// Terminals read Control+V as a key of its own (a shell's quoted insert), so the
// known ones get theirs.
PasteShortcut pasteShortcutFor(QStringView windowClass);
