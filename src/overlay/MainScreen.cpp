/*
 * Picks a screen afresh on each call, from the current screen list and the window in front.
 */
#include "overlay/MainScreen.h"

#include "platform/WindowSystem.h"

std::optional<ScreenGeometry> mainScreen(const ScreenLayout& screens, WindowSystem& windows)
{
    const QList<ScreenGeometry> all = screens.screens();
    if (all.isEmpty())
        return std::nullopt;
    if (const std::optional<QRect> front = windows.frontmostWindowFrame()) {
        const QPoint centre = front->center();
        for (const ScreenGeometry& screen : all) {
            if (screen.frame.contains(centre))
                return screen;
        }
    }
    // Also reached when the front window's centre lies on no screen.
    return all.first();
}
