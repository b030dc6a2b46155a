/*
 * Plays a desktop notification daemon on the D-Bus connection it is given. The constructor puts up
 * the object and then claims the bus name; from then on QtDBus passes messages for that path to
 * handleMessage, which answers them and appends each well-formed Notify to the list that notices()
 * returns. The destructor gives up the name first, then the object.
 */
#include "RecordingNotificationService.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString notificationsService = u"org.freedesktop.Notifications"_s;
const QString notificationsPath = u"/org/freedesktop/Notifications"_s;

} // namespace

RecordingNotificationService::RecordingNotificationService(QDBusConnection connection, QStringList capabilities)
    : m_connection(std::move(connection))
    , m_capabilities(std::move(capabilities))
{
    // The object goes up before the name, so a client that sees the name owned already finds an
    // answer at the path. If the object fails, && skips the name.
    m_registered = m_connection.registerVirtualObject(notificationsPath, this)
                   && m_connection.registerService(notificationsService);
}

RecordingNotificationService::~RecordingNotificationService()
{
    m_connection.unregisterService(notificationsService);
    m_connection.unregisterObject(notificationsPath);
}

bool RecordingNotificationService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // False hands the message back to QtDBus, which answers it itself.
    if (message.interface() != notificationsService)
        return false;
    const QList<QVariant> arguments = message.arguments();
    if (message.member() == "GetCapabilities"_L1) {
        connection.send(message.createReply(QVariant(m_capabilities)));
        return true;
    }
    if (message.member() == "GetServerInformation"_L1) {
        connection.send(message.createReply(QList<QVariant> {u"recorder"_s, u"tamso tests"_s, u"1"_s, u"1.2"_s}));
        return true;
    }
    // The signature guarantees eight arguments with the hints map at index 6, so the fixed indexes
    // below are in range. A Notify of another shape gets the UnknownMethod error.
    if (message.member() == "Notify"_L1 && message.signature() == "susssasa{sv}i"_L1) {
        const QVariantMap hints = qdbus_cast<QVariantMap>(arguments.at(6).value<QDBusArgument>());
        m_notices.append({
            .appName = arguments.at(0).toString(),
            .icon = arguments.at(2).toString(),
            .summary = arguments.at(3).toString(),
            .body = arguments.at(4).toString(),
            .desktopEntry = hints.value(u"desktop-entry"_s).toString(),
        });
        // The id is the list's size after the append: 1 for the first notice, never 0.
        connection.send(message.createReply(QVariant::fromValue(uint(m_notices.size()))));
        return true;
    }
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    return true;
}

QString RecordingNotificationService::introspect(const QString&) const
{
    return {};
}
