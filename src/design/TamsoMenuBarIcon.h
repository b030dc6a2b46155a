#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

// The tray icon: five rounded bars in an 18 × 18 box, taller while the app is
// busy (a dictation or a meeting recording under way).
class TamsoMenuBarIcon
{
public:
    static constexpr int side = 18;

    // The icon at `devicePixelRatio` pixels per point, in `ink` on a clear ground.
    static QImage image(bool active, qreal devicePixelRatio = 1, const QColor& ink = Qt::black);
    // Both the 1× and the 2× image, marked as a mask so that a desktop which
    // tints symbolic icons may recolour it.
    static QIcon icon(bool active, const QColor& ink = Qt::black);
};
