/*
 * Sends a notice to the desktop's notification service and reports whether the service answered.
 * Before a notice goes out, notify asks readsMarkup whether the body has to be escaped; that
 * answer is kept for later notices.
 */
#include "platform/linux/dbus/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>
#include <qcoro/qcorodbus.h>

using namespace Qt::StringLiterals;

FreedesktopNotifications::FreedesktopNotifications(QString appName, QString desktopEntry, QDBusConnection connection)
    : m_appName(std::move(appName))
    , m_desktopEntry(std::move(desktopEntry))
    , m_connection(std::move(connection))
{
}

QCoro::Task<bool> FreedesktopNotifications::readsMarkup()
{
    if (m_readsMarkup)
        co_return *m_readsMarkup;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, u"GetCapabilities"_s);
    const QDBusMessage reply = co_await m_connection.asyncCall(call, int(callTimeout.count()));
    // A failed query is not remembered: this notice goes out unescaped and the next one asks
    // again.
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return false;
    const QList<QVariant> arguments = reply.arguments();
    // A reply without arguments counts as no markup support.
    const bool markup = !arguments.isEmpty() && arguments.first().toStringList().contains(u"body-markup"_s);
    m_readsMarkup = markup;
    co_return markup;
}

QCoro::Task<bool> FreedesktopNotifications::notify(QString title, QString body)
{
    if (!m_connection.isConnected())
        co_return false;
    // Markup readers take "<", "&" and ">" for markup: the text is escaped for
    // them, and sent as it is to the others, which show it as written.
    if (co_await readsMarkup())
        body = body.toHtmlEscaped();
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, u"Notify"_s);
    const QVariantMap hints {
        {u"desktop-entry"_s, m_desktopEntry},
        // Normal urgency.
        {u"urgency"_s, QVariant::fromValue(uchar(1))},
    };
    // The order and the exact integer types form the D-Bus signature of Notify, so the casts
    // matter. The 0 asks for a new notice instead of replacing an earlier one, and the empty list
    // means no action buttons.
    call << m_appName << uint(0) << m_desktopEntry << title << body << QStringList()
         << hints
         // The service's own display time.
         << int(-1);
    const QDBusMessage reply = co_await m_connection.asyncCall(call, int(callTimeout.count()));
    co_return reply.type() == QDBusMessage::ReplyMessage;
}
