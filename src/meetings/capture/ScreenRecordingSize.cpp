#include "meetings/capture/ScreenRecordingSize.h"

#include <algorithm>

QSize screenRecordingSize(QSize display)
{
    const double scale = std::min(2560.0 / std::max(display.width(), 1), 2.0);
    const auto even = [](double side) {
        // No encoder takes a side under 2, and the display's numbers come from
        // the X server: held within int before the conversion.
        const int whole = int(std::clamp(side, 2.0, double(1 << 30)));
        return whole - whole % 2;
    };
    return {even(scale * display.width()), even(scale * display.height())};
}
