#pragma once

#include "platform/ScreenLayout.h"

#include <QHashFunctions>
#include <QPointF>
#include <QSizeF>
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

    // The top-left corner of a window of `size` at this anchor on `screen`, in
    // desktop coordinates (y downwards). Left and right keep 18 from the visible
    // part's sides; centred is centred on the whole screen, whatever a dock
    // takes; the top edge sits 14 above the visible part, the bottom edge 18
    // above its bottom. Not rounded: a centred window may fall on a half pixel.
    QPointF origin(QSizeF size, const ScreenGeometry& screen) const;
    // The anchor whose window of `size` would be nearest, centre to centre, to
    // a window at `point`; on a tie the earlier of allCases().
    static OverlayAnchor nearest(QPointF point, QSizeF size, const ScreenGeometry& screen);

    friend constexpr bool operator==(OverlayAnchor, OverlayAnchor) = default;

private:
    Value m_value = TopCenter;
};

inline size_t qHash(OverlayAnchor anchor, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(anchor.value()), seed);
}
