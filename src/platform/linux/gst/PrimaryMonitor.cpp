#include "platform/linux/gst/PrimaryMonitor.h"

namespace PrimaryMonitor {

QRect recordedArea(QRect screen, const QList<Monitor>& monitors)
{
    for (const Monitor& monitor : monitors) {
        if (!monitor.primary)
            continue;
        // A monitor reaching past the screen (the server's answer is not ours to
        // trust) is cut to it; the capture cannot read outside the screen.
        const QRect area = monitor.area.intersected(screen);
        if (!area.isEmpty())
            return area;
    }
    return screen;
}

} // namespace PrimaryMonitor
