#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// How long finished dictations are kept. The raw value is what the settings keep.
class HistoryRetention
{
public:
    enum Value {
        SevenDays,
        ThirtyDays,
        NinetyDays,
        Forever,
    };

    // The settings' default, thirty days. Needed to hold one in a QVariant, as the
    // property system does.
    constexpr HistoryRetention() = default;
    constexpr HistoryRetention(Value value)
        : m_value(value)
    {
    }

    static constexpr std::array<HistoryRetention, 4> allCases() { return {SevenDays, ThirtyDays, NinetyDays, Forever}; }
    static std::optional<HistoryRetention> fromRawValue(QStringView rawValue);

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    // Identifies the retention in lists; the raw value.
    QString id() const { return rawValue(); }

    // The oldest creation time still kept, or none when everything is kept.
    // Counted back in calendar days in local time, so the cut-off keeps the
    // wall-clock time of `now` across daylight-saving changes.
    std::optional<QDateTime> cutoff(const QDateTime& now) const;

    friend constexpr bool operator==(HistoryRetention, HistoryRetention) = default;

private:
    Value m_value = ThirtyDays;
};

inline size_t qHash(HistoryRetention retention, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(retention.value()), seed);
}
