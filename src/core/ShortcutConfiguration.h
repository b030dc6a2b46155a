#pragma once

#include "core/ShortcutTrigger.h"
#include "platform/CarbonModifiers.h"

#include <QByteArray>
#include <QMetaType>
#include <QStringList>

#include <array>
#include <optional>

class KeyboardLayout;
struct KeyDownEvent;

// The dictation shortcut as the settings keep it under "dictation.shortcut": one trigger.
// Default-constructed it is the default shortcut, Option+Space. Equal when the triggers are.
struct ShortcutConfiguration
{
    ShortcutTrigger trigger = ShortcutTrigger::keyCombo(49, CarbonModifiers::Option);

    // The modifier keys that may be a shortcut on their own: fn, Left and Right ⌘, ⌥, ⇧
    // and ⌃. Caps Lock (57) is not among them.
    static constexpr std::array<quint32, 9> bindableModifierKeyCodes {63, 55, 54, 58, 61, 56, 60, 59, 62};
    static bool isBindableModifierKey(quint32 keyCode);

    // Keys that make a shortcut without any modifier: the function keys F1 to F14 and F16,
    // End and the arrow keys. Every other key needs at least one modifier.
    static bool canStandAlone(quint32 keyCode);

    // The key combination of a key press: its key and the Carbon mask of the ⌃ ⌥ ⇧ ⌘ flags
    // held (Caps Lock, fn and device bits do not count). Null for a key that cannot stand
    // alone pressed without a modifier.
    static std::optional<ShortcutConfiguration> fromEvent(const KeyDownEvent& event);

    // The bit of an event's modifier-flags word that is set while that very modifier key
    // (54 to 63) is down; 0 for any other key.
    static quint64 deviceFlag(quint32 keyCode);
    // "Right Super", "fn", "Caps Lock", … for the modifier keys 54 to 63; "Key <code>" otherwise.
    static QString modifierName(quint32 keyCode);

    // The labels of the key caps that show this shortcut, in order: for a key combination
    // the symbols of its modifiers (always ⌃ ⌥ ⇧ ⌘) then the key's name; a modifier key's
    // name; "Mouse <number + 1>". Keys without a fixed name are named by the upper-cased
    // character they type in `layout`, or "Key <code>" when they type none or there is no
    // layout (null).
    QStringList displayParts(const KeyboardLayout* layout) const;

    // Compact JSON, always the current form: {"trigger":{"keyCombo":{…}}}.
    QByteArray toJson() const;
    // Reads {"trigger": <trigger>}, or, without "trigger", the older form
    // {"keyCode": …, "modifiers": …}. Null when the data is not one of these; whoever
    // reads the setting then keeps the default.
    static std::optional<ShortcutConfiguration> fromJson(const QByteArray& data);

    friend bool operator==(const ShortcutConfiguration&, const ShortcutConfiguration&) = default;

private:
    static quint32 carbonModifiers(quint64 modifierFlags);
    static QString keyName(quint32 keyCode, const KeyboardLayout* layout);
};

Q_DECLARE_METATYPE(ShortcutConfiguration)
