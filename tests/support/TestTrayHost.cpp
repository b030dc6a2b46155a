/*
 * Plays the watcher of the StatusNotifier protocol and then acts as the user of the menus it
 * learns of. An application's registration reaches handleMessage(), which records a bus name in
 * m_items; a test passes that name to menuLabels() or choose(), which call back into the
 * application. The watcher serves on a connection of its own, while those calls go out on the
 * process's shared session connection. They block without running the event loop, so the watcher
 * answers nobody in its thread until they return.
 */
#include "TestTrayHost.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {

const QString kWatcherName = u"org.kde.StatusNotifierWatcher"_s;
const QString kWatcherPath = u"/StatusNotifierWatcher"_s;
const QString kWatcherInterface = u"org.kde.StatusNotifierWatcher"_s;
const QString kItemPath = u"/StatusNotifierItem"_s;
const QString kItemInterface = u"org.kde.StatusNotifierItem"_s;
const QString kMenuInterface = u"com.canonical.dbusmenu"_s;

struct MenuEntry
{
    int id = 0;
    QString label;
};

// The timeout covers this one call. menuLabels() makes up to two calls and choose() up to four, so
// with 1000 ms choose() can take about 4 s. A timeout comes back as an error message, which
// callers detect by the reply's type.
QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, timeoutMs);
}

// The menu's object path, from the item's "Menu" property.
std::optional<QString> menuPath(const QString& item, int timeoutMs)
{
    const QDBusMessage reply =
        call(item, kItemPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s, {kItemInterface, u"Menu"_s}, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
}

// GetLayout answers (revision, (id, properties, children)); the children are
// variants holding the same structure.
std::optional<QList<MenuEntry>> topLevelEntries(const QString& item, int timeoutMs)
{
    const std::optional<QString> path = menuPath(item, timeoutMs);
    if (!path)
        return std::nullopt;
    // Parent 0 is the menu's root and depth 1 stops at its direct children, so submenus are not
    // expanded. The list limits the properties sent to the label.
    const QDBusMessage reply =
        call(item, *path, kMenuInterface, u"GetLayout"_s, {0, 1, QStringList {u"label"_s}}, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return std::nullopt;
    // Const matters: it selects QDBusArgument's reading overloads of beginStructure() and
    // beginArray() instead of the writing ones. Reads advance a cursor, so they must follow the
    // order of the fields on the wire.
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    int rootId = 0;
    QVariantMap rootProperties;
    QList<MenuEntry> entries;
    root.beginStructure();
    root >> rootId >> rootProperties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        const QDBusArgument entry = child.variant().value<QDBusArgument>();
        MenuEntry menuEntry;
        QVariantMap properties;
        entry.beginStructure();
        entry >> menuEntry.id >> properties;
        entry.endStructure();
        // "&Quit" becomes "Quit", so tests compare plain text. An entry sent without a label, such
        // as a separator, stays in the list with an empty one.
        menuEntry.label = properties.value(u"label"_s).toString().remove(u'&');
        entries.append(menuEntry);
    }
    root.endArray();
    root.endStructure();
    return entries;
}

} // namespace

TestTrayHost::TestTrayHost()
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"tamso-test-tray-host"_s))
{
    // The object goes up before the name, so an application that reacts to the name's appearance
    // finds the watcher already answering.
    m_connection.registerVirtualObject(kWatcherPath, this);
    m_registered = m_connection.registerService(kWatcherName);
}

TestTrayHost::~TestTrayHost()
{
    m_connection.unregisterService(kWatcherName);
    m_connection.unregisterObject(kWatcherPath);
    // The connection's name is fixed; dropping it here lets a later host in this process open a
    // fresh connection.
    QDBusConnection::disconnectFromBus(m_connection.name());
}

bool TestTrayHost::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString member = message.member();
    if (member == u"Introspect"_s) {
        connection.send(message.createReply(u"<node>"_s + introspect(message.path()) + u"</node>"_s));
        return true;
    }
    if (message.interface() == u"org.freedesktop.DBus.Properties"_s) {
        // Get carries the interface and then the property; GetAll has no second argument, so the
        // name is empty and the value stays invalid.
        const QString name = message.arguments().value(1).toString();
        QVariant value;
        if (name == u"IsStatusNotifierHostRegistered"_s)
            value = true;
        else if (name == u"ProtocolVersion"_s)
            value = 0;
        else if (name == u"RegisteredStatusNotifierItems"_s)
            value = m_items;
        if (member == u"Get"_s && value.isValid())
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        else if (member == u"GetAll"_s)
            connection.send(message.createReply(QVariant::fromValue(QVariantMap {
                {u"IsStatusNotifierHostRegistered"_s, true},
                {u"ProtocolVersion"_s, 0},
                {u"RegisteredStatusNotifierItems"_s, m_items},
            })));
        else
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, name));
        return true;
    }
    if (member == u"RegisterStatusNotifierItem"_s) {
        // Either a bus name or an object path on the caller's connection.
        const QString item = message.arguments().value(0).toString();
        // A path "/StatusNotifierItem" sent by ":1.42" is stored as ":1.42"; a bus name is stored
        // as given. Registering twice lists the item twice.
        m_items.append(item.startsWith(u'/') ? message.service() : item);
    }
    // Other methods, RegisterStatusNotifierHost among them, get an empty reply so that their
    // callers do not wait for a timeout.
    connection.send(message.createReply());
    return true;
}

QString TestTrayHost::introspect(const QString&) const
{
    return uR"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface>
)"_s;
}

std::optional<QStringList> TestTrayHost::menuLabels(const QString& item, int timeoutMs)
{
    const std::optional<QList<MenuEntry>> entries = topLevelEntries(item, timeoutMs);
    if (!entries)
        return std::nullopt;
    QStringList labels;
    for (const MenuEntry& entry : *entries)
        labels.append(entry.label);
    return labels;
}

bool TestTrayHost::choose(const QString& item, const QString& label, int timeoutMs)
{
    const std::optional<QList<MenuEntry>> entries = topLevelEntries(item, timeoutMs);
    const std::optional<QString> path = menuPath(item, timeoutMs);
    if (!entries || !path)
        return false;
    for (const MenuEntry& entry : *entries) {
        if (entry.label != label)
            continue;
        // With duplicate labels the first entry wins. The argument types must match the method's
        // signature: the data travels as a variant and the timestamp as an unsigned integer, hence
        // 0u. A reply shows that the event was accepted, not that the action has finished.
        const QDBusMessage reply =
            call(item, *path, kMenuInterface, u"Event"_s,
                 {entry.id, u"clicked"_s, QVariant::fromValue(QDBusVariant(QString())), 0u}, timeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    return false;
}
