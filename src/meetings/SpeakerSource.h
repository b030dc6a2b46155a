#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The side of a call a speaker came through. The raw value is what
// "meetings.json" keeps.
class SpeakerSource
{
public:
    enum Value {
        Microphone, // this computer's microphone: normally the host
        Call, // the call's audio, as the desktop played it
    };

    constexpr SpeakerSource() = default;
    constexpr SpeakerSource(Value value)
        : m_value(value)
    {
    }

    static constexpr std::array<SpeakerSource, 2> allCases() { return {Microphone, Call}; }
    static std::optional<SpeakerSource> fromRawValue(QStringView rawValue);

    constexpr Value value() const { return m_value; }
    QString rawValue() const;

    friend constexpr bool operator==(SpeakerSource, SpeakerSource) = default;

private:
    Value m_value = Microphone;
};

inline size_t qHash(SpeakerSource source, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(source.value()), seed);
}
