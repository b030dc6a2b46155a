#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// How the final text of a dictation is delivered. The raw value is what the
// settings keep.
class DictationMode
{
public:
    enum Value {
        Clean, // the text as spoken
        Note, // one bullet per sentence
    };

    // The settings' default, the clean mode. Needed to hold one in a QVariant, as the
    // property system does.
    constexpr DictationMode() = default;
    constexpr DictationMode(Value value)
        : m_value(value)
    {
    }

    static constexpr std::array<DictationMode, 2> allCases() { return {Clean, Note}; }
    static std::optional<DictationMode> fromRawValue(QStringView rawValue);

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    // Identifies the mode in lists; the raw value.
    QString id() const { return rawValue(); }

    // The text as this mode delivers it. Clean returns it untouched (not even
    // trimmed); Note turns every sentence or line into a "• " bullet line.
    QString process(const QString& text) const;

    friend constexpr bool operator==(DictationMode, DictationMode) = default;

private:
    Value m_value = Clean;
};

inline size_t qHash(DictationMode mode, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(mode.value()), seed);
}
