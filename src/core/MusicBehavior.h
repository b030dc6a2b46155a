#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// What happens to playing music while the user dictates. The raw value is what
// the settings keep under "audio.musicWhileDictating".
class MusicBehavior
{
public:
    enum Value {
        Pause,
        Lower,
        Keep,
    };

    // The settings' default, pausing the music. Needed to hold one in a QVariant, as the
    // property system does.
    constexpr MusicBehavior() = default;
    constexpr MusicBehavior(Value value)
        : m_value(value)
    {
    }

    // In the order the settings picker lists them.
    static constexpr std::array<MusicBehavior, 3> allCases() { return {Pause, Lower, Keep}; }
    // Nothing for a string that is none of the raw values; the settings then
    // fall back to Pause.
    static std::optional<MusicBehavior> fromRawValue(QStringView rawValue);

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    // Identifies the behaviour in lists; the raw value.
    QString id() const { return rawValue(); }

    friend constexpr bool operator==(MusicBehavior, MusicBehavior) = default;

private:
    Value m_value = Pause;
};

inline size_t qHash(MusicBehavior behavior, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(behavior.value()), seed);
}
