#include "app/TrayPresence.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace {

const QString statusNotifierWatcher = u"org.kde.StatusNotifierWatcher"_s;

} // namespace

TrayPresence::TrayPresence(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_watch(statusNotifierWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_watch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                m_watcherPresent = !newOwner.isEmpty();
                emit changed();
            });
    if (!bus.isConnected()) {
        m_watcherPresent = false;
        return;
    }
    const QDBusMessage ask = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                            u"org.freedesktop.DBus"_s, u"NameHasOwner"_s)
                             << statusNotifierWatcher;
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<bool> reply = *call;
        // A change seen meanwhile is newer than this answer.
        if (!m_watcherPresent) {
            m_watcherPresent = reply.isValid() && reply.value();
            emit changed();
        }
        call->deleteLater();
    });
}

bool TrayPresence::isAvailable() const
{
    if (!m_watcherPresent)
        return false;
    if (*m_watcherPresent)
        return true;
    // No watcher: Qt then looks for an XEmbed tray on the X display, and its question
    // for the absent watcher is answered by the bus itself.
    return QSystemTrayIcon::isSystemTrayAvailable();
}
