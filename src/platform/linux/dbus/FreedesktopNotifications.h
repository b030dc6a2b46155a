#pragma once

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>

#include <chrono>
#include <optional>

// Notices through the desktop's notification service, "org.freedesktop.Notifications"
// on the session bus (GNOME Shell, Plasma, Xfce's, dunst, mako…), which may be
// started by the bus on the first call. Each notice carries the app's name, its
// icon and its desktop entry; a body goes as markup only to a service that reads
// markup, escaped, so a path or name in it shows as written.
class FreedesktopNotifications final : public DesktopNotifications
{
public:
    static constexpr auto serviceName = QLatin1StringView("org.freedesktop.Notifications");
    static constexpr auto objectPath = QLatin1StringView("/org/freedesktop/Notifications");
    // How long the service may take to answer, its start by the bus included.
    static constexpr std::chrono::milliseconds callTimeout {5000};

    // `appName`: shown as the sender; `desktopEntry`: the entry's name without
    // ".desktop", which is also the icon's name.
    FreedesktopNotifications(QString appName, QString desktopEntry,
                             QDBusConnection connection = QDBusConnection::sessionBus());

    QCoro::Task<bool> notify(QString title, QString body) override;

private:
    QCoro::Task<bool> readsMarkup();

    QString m_appName;
    QString m_desktopEntry;
    QDBusConnection m_connection;
    // Asked once, at the first notice.
    std::optional<bool> m_readsMarkup;
};
