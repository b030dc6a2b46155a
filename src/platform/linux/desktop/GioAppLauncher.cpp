/*
 * Looks up a desktop entry by its id and launches it through GIO, reporting failure as false.
 */
#include "platform/linux/desktop/GioAppLauncher.h"

#include <QLoggingCategory>

#include <gio/gdesktopappinfo.h>
#include <memory>

Q_LOGGING_CATEGORY(lcLauncher, "tamso.launcher", QtWarningMsg)

namespace {

// Lets unique_ptr drop the reference that g_desktop_app_info_new() hands over, on each return
// path.
struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

} // namespace

bool GioAppLauncher::launch(const QString& desktopEntryId)
{
    const QByteArray fileName = (desktopEntryId + QStringLiteral(".desktop")).toUtf8();
    const std::unique_ptr<GDesktopAppInfo, GObjectUnref> entry(g_desktop_app_info_new(fileName.constData()));
    if (!entry)
        return false;
    // GLib requires this to start as null; on failure it holds an error that must be freed.
    GError* error = nullptr;
    if (!g_app_info_launch(G_APP_INFO(entry.get()), nullptr, nullptr, &error)) {
        qCWarning(lcLauncher, "cannot start %s: %s", fileName.constData(), error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    return true;
}
