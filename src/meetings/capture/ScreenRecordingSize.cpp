#include "meetings/capture/ScreenRecordingSize.h"

#include <algorithm>

QSize screenRecordingSize(QSize display)
{
    const double scale = std::min(2560.0 / std::max(display.width(), 1), 2.0);
    const auto even = [](double side) {
        const int whole = int(side);
        return whole - whole % 2;
    };
    return {even(scale * display.width()), even(scale * display.height())};
}
