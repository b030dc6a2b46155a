/*
 * Builds shortcut configurations from key presses and stored JSON, and turns them back into JSON
 * and into the captions shown for them. A configuration wraps one trigger: a key combination, a
 * single modifier key or a mouse button. Key codes are resolved through the constant tables at the
 * top, and captions fall back to a numbered name when neither a table nor the keyboard layout
 * knows the key. fromJson() accepts two stored forms, whereas toJson() writes just one.
 */
#include "core/ShortcutConfiguration.h"

#include "core/LinuxDesktopTexts.h"
#include "platform/KeyDownEvent.h"
#include "platform/KeyboardLayout.h"

#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Ties a modifier's key code to its caption and to the flag bit of that physical key. Left and
// right keys have different bits, for example 0x8 for left Command and 0x10 for right, which a
// combination's mask does not distinguish.
struct ModifierKeyInfo
{
    quint32 keyCode;
    // A view that owns nothing, so it must refer to text that lasts as long as the program, such
    // as a literal.
    QStringView name;
    quint64 deviceFlag;
};

// Named as a Linux desktop names them (the table of texts adapted to Linux).
constexpr std::array<ModifierKeyInfo, 10> modifierKeys {{
    {54, LinuxDesktopTexts::rightCommandKey.onLinux, 0x10},
    {55, LinuxDesktopTexts::leftCommandKey.onLinux, 0x8},
    {56, LinuxDesktopTexts::leftShiftKey.onLinux, 0x2},
    {57, LinuxDesktopTexts::capsLockKey.onLinux, 0x10000},
    {58, LinuxDesktopTexts::leftOptionKey.onLinux, 0x20},
    {59, LinuxDesktopTexts::leftControlKey.onLinux, 0x1},
    {60, LinuxDesktopTexts::rightShiftKey.onLinux, 0x4},
    {61, LinuxDesktopTexts::rightOptionKey.onLinux, 0x40},
    {62, LinuxDesktopTexts::rightControlKey.onLinux, 0x2000},
    {63, u"fn", 0x800000},
}};

struct KeyNameInfo
{
    quint32 keyCode;
    // Must be null-terminated, since keyName() passes it to QString::fromUtf16() without a length.
    const char16_t* name;
};

// Keys whose caps carry a word or symbol rather than what they type.
constexpr std::array<KeyNameInfo, 22> fixedKeyNames {{
    {49, u"Space"}, {36, u"↩"},   {48, u"⇥"},   {53, u"⎋"},    {51, u"⌫"},    {117, u"⌦"},   {123, u"←"}, {124, u"→"},
    {126, u"↑"},    {125, u"↓"},  {122, u"F1"}, {120, u"F2"},  {99, u"F3"},   {118, u"F4"},  {96, u"F5"}, {97, u"F6"},
    {98, u"F7"},    {100, u"F8"}, {101, u"F9"}, {109, u"F10"}, {103, u"F11"}, {111, u"F12"},
}};

// Carbon mask bits and their caps, in the order caps are shown.
struct ModifierSymbol
{
    quint32 mask;
    QStringView symbol;
};

// The order here is the display order: a combination of Command and Control shows Control first,
// however its mask was put together.
constexpr std::array<ModifierSymbol, 4> modifierSymbols {{
    {CarbonModifiers::Control, LinuxDesktopTexts::controlKey.onLinux},
    {CarbonModifiers::Option, LinuxDesktopTexts::optionKey.onLinux},
    {CarbonModifiers::Shift, LinuxDesktopTexts::shiftKey.onLinux},
    {CarbonModifiers::Command, LinuxDesktopTexts::commandKey.onLinux},
}};

QString unnamedKey(quint32 keyCode)
{
    return u"Key "_s + QString::number(keyCode);
}

// Shared by toJson() and fromJson(); a different text would make shortcuts already stored in the
// current form unreadable.
const auto triggerKey = u"trigger"_s;

} // namespace

// Searches the list of bindable codes, not modifierKeys, so having a name in that table does not
// make a key bindable.
bool ShortcutConfiguration::isBindableModifierKey(quint32 keyCode)
{
    return std::ranges::find(bindableModifierKeyCodes, keyCode) != bindableModifierKeyCodes.end();
}

// Tells which keys may be a shortcut without any modifier. The ranges take in the function and
// arrow keys named above, such as 122 (F1) and 123 to 126, but leave out keys used in typing: 49
// (Space) and 117 (⌦) are refused.
bool ShortcutConfiguration::canStandAlone(quint32 keyCode)
{
    return (keyCode >= 96 && keyCode <= 111) || (keyCode >= 118 && keyCode <= 120)
           || (keyCode >= 122 && keyCode <= 126);
}

// Gives a key combination or nothing. Space without a modifier gives nullopt, F1 alone gives a
// combination with mask 0, and Space with Control held is accepted.
std::optional<ShortcutConfiguration> ShortcutConfiguration::fromEvent(const KeyDownEvent& event)
{
    const quint32 modifiers = carbonModifiers(event.modifierFlags);
    // Tests the converted mask, so a flag that carbonModifiers() does not translate counts as no
    // modifier.
    if (modifiers == 0 && !canStandAlone(event.keyCode)) {
        return std::nullopt;
    }
    return ShortcutConfiguration {ShortcutTrigger::keyCombo(event.keyCode, modifiers)};
}

// Translates event flags into the Carbon mask that combinations store, one table entry at a time;
// flag bits without an entry are dropped.
quint32 ShortcutConfiguration::carbonModifiers(quint64 modifierFlags)
{
    quint32 mask = 0;
    for (const KeyDownEvent::CombinationModifier& modifier : KeyDownEvent::combinationModifiers) {
        if (modifierFlags & modifier.flag) {
            mask |= modifier.carbonMask;
        }
    }
    return mask;
}

// Returns 0 for a key that is not in the table, which as a mask matches no flag.
quint64 ShortcutConfiguration::deviceFlag(quint32 keyCode)
{
    const auto* found = std::ranges::find(modifierKeys, keyCode, &ModifierKeyInfo::keyCode);
    return found == modifierKeys.end() ? 0 : found->deviceFlag;
}

QString ShortcutConfiguration::modifierName(quint32 keyCode)
{
    const auto* found = std::ranges::find(modifierKeys, keyCode, &ModifierKeyInfo::keyCode);
    return found == modifierKeys.end() ? unnamedKey(keyCode) : found->name.toString();
}

// Tries the fixed names, then the layout, then a numbered name, so the result is never empty. The
// layout may be null.
QString ShortcutConfiguration::keyName(quint32 keyCode, const KeyboardLayout* layout)
{
    // Goes before the layout because a key such as Space types a character that would be invisible
    // as a caption.
    const auto* fixed = std::ranges::find(fixedKeyNames, keyCode, &KeyNameInfo::keyCode);
    if (fixed != fixedKeyNames.end()) {
        return QString::fromUtf16(fixed->name);
    }
    // Layouts only know 16-bit key codes; larger ones come from hand-edited settings.
    if (layout && keyCode <= 0xFFFF) {
        // The range check above keeps the cast exact; otherwise 65585 would wrap to 49 and show
        // another key's character.
        const QString character = layout->character(static_cast<quint16>(keyCode));
        if (!character.isEmpty()) {
            return character.toUpper();
        }
    }
    return unnamedKey(keyCode);
}

// Returns one string per cap, with the modifiers first and the key last; the other two kinds of
// trigger give a single entry.
QStringList ShortcutConfiguration::displayParts(const KeyboardLayout* layout) const
{
    if (const auto* combo = trigger.as<ShortcutTrigger::KeyCombo>()) {
        QStringList parts;
        for (const ModifierSymbol& modifier : modifierSymbols) {
            if (combo->modifiers & modifier.mask) {
                parts.append(modifier.symbol.toString());
            }
        }
        parts.append(keyName(combo->keyCode, layout));
        return parts;
    }
    if (const auto* modifier = trigger.as<ShortcutTrigger::ModifierKey>()) {
        return {modifierName(modifier->keyCode)};
    }
    // Reached when the trigger is neither of the kinds above and dereferenced without a check, so
    // a new kind of trigger needs its own branch before this line.
    const auto* button = trigger.as<ShortcutTrigger::MouseButton>();
    // Stored numbers start at 0 and captions at 1, so button 2 reads "Mouse 3". Widening to qint64
    // first keeps the addition from overflowing.
    return {u"Mouse "_s + QString::number(qint64 {button->number} + 1)};
}

QByteArray ShortcutConfiguration::toJson() const
{
    return QJsonDocument(QJsonObject {{triggerKey, trigger.toJson()}}).toJson(QJsonDocument::Compact);
}

// Reads the current form, an object with a "trigger" member, or the older one, where the
// combination's members lie directly in the object. Returns nullopt for anything else;
// shortcutReading() in the settings store then uses the default.
std::optional<ShortcutConfiguration> ShortcutConfiguration::fromJson(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Also covers text that is not JSON at all, since parsing then yields a null document.
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // A null "trigger" counts as absent, as an optional member does when decoding.
    const QJsonValue stored = object.value(triggerKey);
    if (!stored.isUndefined() && !stored.isNull()) {
        const std::optional<ShortcutTrigger> trigger = ShortcutTrigger::fromJson(stored);
        // A trigger that is present but invalid ends the reading here; the older form is not
        // tried.
        return trigger ? std::optional(ShortcutConfiguration {*trigger}) : std::nullopt;
    }
    const std::optional<ShortcutTrigger::KeyCombo> legacy = ShortcutTrigger::KeyCombo::fromJson(object);
    return legacy ? std::optional(ShortcutConfiguration {*legacy}) : std::nullopt;
}
