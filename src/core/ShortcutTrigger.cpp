/*
 * Turns a trigger into its one-member JSON object and back. Both directions share the key strings
 * below, so changing one of them makes shortcuts stored earlier unreadable. Reading picks the kind
 * by the outer member's name, then passes each number through exactInteger, so a damaged setting
 * gives null rather than a rounded or wrapped key code.
 */
#include "core/ShortcutTrigger.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const auto keyComboKey = u"keyCombo"_s;
const auto modifierKeyKey = u"modifierKey"_s;
const auto mouseButtonKey = u"mouseButton"_s;
const auto keyCodeKey = u"keyCode"_s;
const auto modifiersKey = u"modifiers"_s;
const auto numberKey = u"number"_s;

// A JSON number that is a whole number within [T's range]; anything else is not a T.
template<typename T>
std::optional<T> exactInteger(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // A double holds every 32-bit integer exactly, so the bounds are exact. For quint32, -1 and
    // 4294967296 fail the range and 49.5 fails the truncation test; the cast below is defined only
    // because the range was checked first.
    const double number = value.toDouble();
    // NaN fails every comparison, so it is refused here too.
    if (!(number >= double(std::numeric_limits<T>::min()) && number <= double(std::numeric_limits<T>::max()))
        || std::trunc(number) != number) {
        return std::nullopt;
    }
    return static_cast<T>(number);
}

} // namespace

std::optional<ShortcutTrigger::KeyCombo> ShortcutTrigger::KeyCombo::fromJson(const QJsonObject& fields)
{
    const std::optional<quint32> keyCode = exactInteger<quint32>(fields.value(keyCodeKey));
    const std::optional<quint32> modifiers = exactInteger<quint32>(fields.value(modifiersKey));
    // Tests presence, not value: a modifiers field of 0 is accepted, a missing one is not.
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    return KeyCombo {*keyCode, *modifiers};
}

QJsonObject ShortcutTrigger::toJson() const
{
    if (const auto* combo = as<KeyCombo>()) {
        const QJsonObject fields {{keyCodeKey, qint64 {combo->keyCode}}, {modifiersKey, qint64 {combo->modifiers}}};
        return {{keyComboKey, fields}};
    }
    if (const auto* modifier = as<ModifierKey>()) {
        return {{modifierKeyKey, QJsonObject {{keyCodeKey, qint64 {modifier->keyCode}}}}};
    }
    // Only a mouse button is left here; std::get would throw for a kind not handled above.
    return {{mouseButtonKey, QJsonObject {{numberKey, std::get<MouseButton>(m_value).number}}}};
}

std::optional<ShortcutTrigger> ShortcutTrigger::fromJson(const QJsonValue& json)
{
    // Anything but an object becomes an empty one, which the size test refuses.
    const QJsonObject object = json.toObject();
    if (object.size() != 1) {
        return std::nullopt;
    }
    const QString kind = object.constBegin().key();
    const QJsonValue value = object.constBegin().value();
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject fields = value.toObject();
    if (kind == keyComboKey) {
        if (const std::optional<KeyCombo> combo = KeyCombo::fromJson(fields)) {
            return *combo;
        }
    } else if (kind == modifierKeyKey) {
        if (const std::optional<quint32> keyCode = exactInteger<quint32>(fields.value(keyCodeKey))) {
            return modifierKey(*keyCode);
        }
    } else if (kind == mouseButtonKey) {
        if (const std::optional<int> number = exactInteger<int>(fields.value(numberKey))) {
            return mouseButton(*number);
        }
    }
    return std::nullopt;
}
