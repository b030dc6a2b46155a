/*
 * Places the recording panel at one of six anchors and finds the anchor nearest to a given
 * position. nearest() measures against origin(), so a panel already at an anchor's origin is at
 * distance zero from it.
 */
#include "core/OverlayAnchor.h"

#include "platform/RawValue.h"

namespace {

// Indexed by the enum's value in rawValue(), so the order must be that of OverlayAnchor::Value.
constexpr std::array<std::u16string_view, 6> rawValues {
    u"topLeft", u"topCenter", u"topRight", u"bottomLeft", u"bottomCenter", u"bottomRight",
};

} // namespace

std::optional<OverlayAnchor> OverlayAnchor::fromRawValue(QStringView rawValue)
{
    return caseWithRawValue(allCases(), rawValue);
}

QPointF OverlayAnchor::origin(QSizeF size, const ScreenGeometry& screen) const
{
    constexpr double sideInset = 18;
    constexpr double topOverhang = 14;
    constexpr double bottomInset = 18;
    // QRect's right() and bottom() are the last pixel inside; edges here are exclusive.
    const QRect& visible = screen.visibleFrame;
    const QRect& full = screen.frame;
    double x = 0;
    switch (m_value) {
    case TopLeft:
    case BottomLeft:
        x = visible.x() + sideInset;
        break;
    case TopCenter:
    case BottomCenter:
        // On a screen 1920 wide starting at 0, a window 301 wide gets 960 - 150.5 = 809.5.
        x = full.x() + full.width() / 2.0 - size.width() / 2;
        break;
    case TopRight:
    case BottomRight:
        x = visible.x() + visible.width() - size.width() - sideInset;
        break;
    }
    const bool top = m_value == TopLeft || m_value == TopCenter || m_value == TopRight;
    // With a visible part starting at y 30 and 1000 high, a window 60 high gets 30 - 14 = 16 at
    // the top and 1030 - 18 - 60 = 952 at the bottom.
    const double y = top ? visible.y() - topOverhang : visible.y() + visible.height() - bottomInset - size.height();
    return {x, y};
}

OverlayAnchor OverlayAnchor::nearest(QPointF point, QSizeF size, const ScreenGeometry& screen)
{
    const QPointF half(size.width() / 2, size.height() / 2);
    const QPointF centre = point + half;
    const auto squaredDistance = [&](OverlayAnchor anchor) {
        const QPointF delta = anchor.origin(size, screen) + half - centre;
        // The square root is left out, as it would not change which distance is smallest.
        return delta.x() * delta.x() + delta.y() * delta.y();
    };
    OverlayAnchor best = TopLeft;
    double bestDistance = squaredDistance(best);
    for (const OverlayAnchor anchor : allCases()) {
        const double distance = squaredDistance(anchor);
        // Strictly less, so an equally near later anchor does not replace the earlier one.
        if (distance < bestDistance) {
            best = anchor;
            bestDistance = distance;
        }
    }
    return best;
}

QString OverlayAnchor::rawValue() const
{
    return QString::fromUtf16(rawValues[m_value].data(), rawValues[m_value].size());
}
