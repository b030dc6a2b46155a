/*
 * Converts anchors to their names and back through one table, so both directions agree.
 */
#include "overlay/OverlayAnchor.h"

namespace {

// Indexed by value(): reordering the names would make them stand for other anchors.
constexpr std::array<std::u16string_view, 6> rawValues {
    u"topLeft", u"topCenter", u"topRight", u"bottomLeft", u"bottomCenter", u"bottomRight",
};

} // namespace

std::optional<OverlayAnchor> OverlayAnchor::fromRawValue(QStringView rawValue)
{
    for (OverlayAnchor anchor : allCases()) {
        if (rawValue == rawValues[anchor.value()]) {
            return anchor;
        }
    }
    return std::nullopt;
}

QString OverlayAnchor::rawValue() const
{
    return QString::fromUtf16(rawValues[m_value].data(), rawValues[m_value].size());
}
