#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <variant>

// What the user presses to start and stop a dictation: a key combination, a single
// modifier key pressed and released alone, or an extra mouse button. Key codes are mac
// virtual key codes and masks Carbon modifier masks, as the stored shortcut keeps them.
// Equal when the kind and every field are equal.
class ShortcutTrigger
{
public:
    // A key with modifiers (CarbonModifiers bits, OR-ed), or 0 for a key that stands alone.
    struct KeyCombo
    {
        quint32 keyCode = 0;
        quint32 modifiers = 0;

        // From the fields {"keyCode": …, "modifiers": …}, both required unsigned 32-bit
        // integers; other members are ignored. Null otherwise.
        static std::optional<KeyCombo> fromJson(const QJsonObject& fields);

        friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
    };
    // One modifier key (fn, Right ⌘, …), firing when it is released without anything else.
    struct ModifierKey
    {
        quint32 keyCode = 0;
        friend bool operator==(const ModifierKey&, const ModifierKey&) = default;
    };
    // A mouse button by its number: 0 left, 1 right, 2 middle, 3 and up further buttons.
    struct MouseButton
    {
        int number = 0;
        friend bool operator==(const MouseButton&, const MouseButton&) = default;
    };

    ShortcutTrigger(KeyCombo keyCombo)
        : m_value(keyCombo)
    {
    }
    ShortcutTrigger(ModifierKey modifierKey)
        : m_value(modifierKey)
    {
    }
    ShortcutTrigger(MouseButton mouseButton)
        : m_value(mouseButton)
    {
    }
    static ShortcutTrigger keyCombo(quint32 keyCode, quint32 modifiers) { return KeyCombo {keyCode, modifiers}; }
    static ShortcutTrigger modifierKey(quint32 keyCode) { return ModifierKey {keyCode}; }
    static ShortcutTrigger mouseButton(int number) { return MouseButton {number}; }

    // The case's payload, or null when the trigger is of another kind:
    // `if (const auto* combo = trigger.as<ShortcutTrigger::KeyCombo>())`.
    template<typename Kind>
    const Kind* as() const
    {
        return std::get_if<Kind>(&m_value);
    }

    // One member named after the kind, holding the kind's fields:
    // {"keyCombo":{"keyCode":49,"modifiers":2048}}, {"modifierKey":{"keyCode":54}},
    // {"mouseButton":{"number":3}}.
    QJsonObject toJson() const;
    // Null unless `json` is an object with exactly one member, of a known kind, whose
    // fields are all present and of their type (unsigned 32-bit key codes and masks, a
    // signed button number). Members beyond a kind's fields are ignored.
    static std::optional<ShortcutTrigger> fromJson(const QJsonValue& json);

    friend bool operator==(const ShortcutTrigger&, const ShortcutTrigger&) = default;

private:
    std::variant<KeyCombo, ModifierKey, MouseButton> m_value;
};
