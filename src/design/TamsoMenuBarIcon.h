#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

// The tray icon: five rounded bars in an 18 × 18 box, taller while the app is
// busy (a dictation or a meeting recording under way). X11 trays and
// StatusNotifierItem hosts show an icon as it is, without tinting it to the
// panel, so the bars are light in a dark outline: the bars read on dark panels,
// the outline on light ones.
class TamsoMenuBarIcon
{
public:
    static constexpr int side = 18;
    // The bars and the outline around them.
    static const QColor barColor;
    static const QColor outlineColor;
    // The stroke of a bar and the width of the outline on each side of it, in points.
    static constexpr qreal barWidth = 1.6;
    static constexpr qreal outlineWidth = 1.0;

    // The icon at `devicePixelRatio` pixels per point, on a clear ground.
    static QImage image(bool active, qreal devicePixelRatio = 1);
    // Both the 1× and the 2× image.
    static QIcon icon(bool active);
};
