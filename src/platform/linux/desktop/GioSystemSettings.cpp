#include "platform/linux/desktop/GioSystemSettings.h"

#include <QLoggingCategory>

#include <algorithm>
#include <gio/gdesktopappinfo.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSystemSettings, "tamso.systemsettings", QtWarningMsg)

const QStringList GioSystemSettings::accessibilityPanels {
    u"gnome-universal-access-panel.desktop"_s,
    u"kcm_access.desktop"_s,
};

namespace {

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

using DesktopEntry = std::unique_ptr<GDesktopAppInfo, GObjectUnref>;

// GLib keeps the desktops it saw first for the whole process, so each is asked
// for by name.
bool showsIn(GDesktopAppInfo* entry, const QStringList& desktops)
{
    // "" is no desktop's name: then only an entry for every desktop shows.
    if (desktops.isEmpty())
        return g_desktop_app_info_get_show_in(entry, "");
    return std::ranges::any_of(desktops, [entry](const QString& desktop) {
        return g_desktop_app_info_get_show_in(entry, desktop.toUtf8().constData());
    });
}

// Whether the entry was made for `desktop` (its OnlyShowIn names it).
bool isMadeFor(GDesktopAppInfo* entry, const QString& desktop)
{
    gsize count = 0;
    gchar** only = g_desktop_app_info_get_string_list(entry, "OnlyShowIn", &count);
    bool named = false;
    for (gsize index = 0; index < count && !named; ++index)
        named = desktop == QString::fromUtf8(only[index]);
    g_strfreev(only);
    return named;
}

// The panel made for the first of the session's desktops that has one (they
// are listed most specific first), else the first that shows there at all.
DesktopEntry accessibilityPanel()
{
    const QStringList desktops = GioSystemSettings::currentDesktops();
    std::vector<DesktopEntry> shown;
    for (const QString& id : GioSystemSettings::accessibilityPanels) {
        DesktopEntry entry(g_desktop_app_info_new(id.toUtf8().constData()));
        if (entry && showsIn(entry.get(), desktops))
            shown.push_back(std::move(entry));
    }
    for (const QString& desktop : desktops) {
        for (DesktopEntry& entry : shown) {
            if (isMadeFor(entry.get(), desktop))
                return std::move(entry);
        }
    }
    if (shown.empty())
        return nullptr;
    return std::move(shown.front());
}

} // namespace

QStringList GioSystemSettings::currentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
}

bool GioSystemSettings::hasAccessibilitySettings() const
{
    return accessibilityPanel() != nullptr;
}

bool GioSystemSettings::openAccessibilitySettings()
{
    const DesktopEntry panel = accessibilityPanel();
    if (!panel)
        return false;
    // GIO removes the field codes and splits Exec by the entry's own quoting;
    // the program is run directly.
    GError* error = nullptr;
    if (!g_app_info_launch(G_APP_INFO(panel.get()), nullptr, nullptr, &error)) {
        qCWarning(lcSystemSettings, "cannot start %s: %s", g_app_info_get_id(G_APP_INFO(panel.get())),
                  error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    return true;
}
