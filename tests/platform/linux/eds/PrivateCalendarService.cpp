#include "PrivateCalendarService.h"

#include "PrivateSessionBus.h"

#include <QDir>
#include <QFile>

#include <libedataserver/libedataserver.h>

using namespace Qt::StringLiterals;

PrivateCalendarService::PrivateCalendarService() = default;

PrivateCalendarService::~PrivateCalendarService()
{
    if (m_registry)
        g_object_unref(m_registry);
}

bool PrivateCalendarService::isInstalled()
{
    return QFile::exists(u"/usr/libexec/evolution-source-registry"_s);
}

QString PrivateCalendarService::start(const QString& home)
{
    // The services the bus starts inherit these, so they keep everything in here.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QDir(home).filePath(QString::fromLatin1(name)).toUtf8());
    // The default mail identity is a setting of the reading process.
    qputenv("GSETTINGS_BACKEND", "memory");
    m_bus = std::make_unique<PrivateSessionBus>(PrivateSessionBus::Services::desktop);
    if (!m_bus->start())
        return u"the private session bus did not start"_s;
    // Before anything in this process reaches the bus through GLib, which keeps its first connection.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
    // GLib ends a process whose session bus goes away; this one outlives the test's bus.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!connection)
        return u"GLib reaches no session bus"_s;
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_object_unref(connection);
    GError* error = nullptr;
    m_registry = e_source_registry_new_sync(nullptr, &error);
    if (!m_registry) {
        const QString problem = error ? QString::fromUtf8(error->message) : u"no registry"_s;
        g_clear_error(&error);
        return problem;
    }
    return {};
}
