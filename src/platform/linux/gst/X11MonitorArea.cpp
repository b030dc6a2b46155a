/*
 * Opens a short-lived X connection, finds the default screen and lets PrimaryMonitor choose
 * between its monitors and the full screen. When RandR gives no answer the monitor list is empty,
 * which leads to the whole screen rather than to a failure.
 */
#include "platform/linux/gst/X11MonitorArea.h"

#include "platform/linux/gst/PrimaryMonitor.h"

#include <cstdlib>
#include <memory>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace {

// The monitors RandR 1.5 lists; none when it cannot tell.
QList<PrimaryMonitor::Monitor> monitors(xcb_connection_t* connection, xcb_window_t root)
{
    // This reply is cached by the connection, so it is not freed here, unlike the two below.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!extension || !extension->present) {
        return {};
    }
    const std::unique_ptr<xcb_randr_query_version_reply_t, decltype(&std::free)> version(
        xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr), &std::free);
    // Monitor lists came with RandR 1.5: a server answering 1.4 is turned away, 1.5 or 2.0 passes.
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5)) {
        return {};
    }
    // The last argument, 1, asks for active monitors only.
    const std::unique_ptr<xcb_randr_get_monitors_reply_t, decltype(&std::free)> reply(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr), &std::free);
    if (!reply) {
        return {};
    }
    QList<PrimaryMonitor::Monitor> listed;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        listed.append({QRect(it.data->x, it.data->y, it.data->width, it.data->height), bool(it.data->primary)});
    }
    return listed;
}

} // namespace

std::optional<QRect> x11MonitorArea()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // Owned before the error check because xcb_connect returns an object even on failure, and that
    // too must be disconnected.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owner(connection, &xcb_disconnect);
    if (xcb_connection_has_error(connection)) {
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The roots form a list without an index: for display ":0.1" screenNumber is 1, so one step
    // reaches the second screen.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem <= 0) {
        return std::nullopt;
    }
    const QRect screen(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);
    if (screen.isEmpty()) {
        return std::nullopt;
    }
    return PrimaryMonitor::recordedArea(screen, monitors(connection, screens.data->root));
}
