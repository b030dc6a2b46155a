#include "core/OverlayAnchor.h"

#include "platform/RawValue.h"

namespace {

constexpr std::array<std::u16string_view, 6> rawValues {
    u"topLeft", u"topCenter", u"topRight", u"bottomLeft", u"bottomCenter", u"bottomRight",
};

} // namespace

std::optional<OverlayAnchor> OverlayAnchor::fromRawValue(QStringView rawValue)
{
    return caseWithRawValue(allCases(), rawValue);
}

QString OverlayAnchor::rawValue() const
{
    return QString::fromUtf16(rawValues[m_value].data(), rawValues[m_value].size());
}
