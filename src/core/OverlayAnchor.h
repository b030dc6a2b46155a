#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The six places on screen where the recording panel can sit. The raw value (the
// case name) is what the settings keep under "overlay.anchor".
class OverlayAnchor
{
public:
    // In this order: ties between equally near anchors go to the earlier one.
    enum Value {
        TopLeft,
        TopCenter,
        TopRight,
        BottomLeft,
        BottomCenter,
        BottomRight,
    };

    // The settings' default, top centre. Needed to hold one in a QVariant, as the
    // property system does.
    constexpr OverlayAnchor() = default;
    constexpr OverlayAnchor(Value value)
        : m_value(value)
    {
    }

    static constexpr std::array<OverlayAnchor, 6> allCases()
    {
        return {TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter, BottomRight};
    }
    // None for anything but one of the six names (case-sensitive).
    static std::optional<OverlayAnchor> fromRawValue(QStringView rawValue);

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    QString id() const { return rawValue(); }

    friend constexpr bool operator==(OverlayAnchor, OverlayAnchor) = default;

private:
    Value m_value = TopCenter;
};

inline size_t qHash(OverlayAnchor anchor, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(anchor.value()), seed);
}
