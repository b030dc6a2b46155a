#include "platform/linux/x11/X11AccessibilityTrust.h"

#include "platform/linux/x11/X11Display.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPromise>
#include <QVariantMap>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace Qt::StringLiterals;

namespace {

const QString launcherService = u"org.a11y.Bus"_s;
const QString launcherPath = u"/org/a11y/bus"_s;
const QString statusInterface = u"org.a11y.Status"_s;
const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;
// Asked on the GUI thread before every insertion: a launcher that hangs must not
// freeze the app. A launcher that is missing or too slow reads as off.
constexpr int statusTimeoutMs = 500;

} // namespace

X11AccessibilityTrust::X11AccessibilityTrust(X11Display* display, const QDBusConnection& bus)
    : m_display(display)
    , m_bus(bus)
{
    if (display && !display->isLost()) {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        m_hasXTest = XTestQueryExtension(display->handle(), &eventBase, &errorBase, &major, &minor);
    }
}

bool X11AccessibilityTrust::isProcessTrusted() const
{
    return m_display && !m_display->isLost() && m_hasXTest && isAccessibilityBusOn();
}

void X11AccessibilityTrust::requestAccess()
{
    QDBusMessage enable = QDBusMessage::createMethodCall(launcherService, launcherPath, propertiesInterface, u"Set"_s);
    enable << statusInterface << u"IsEnabled"_s << QVariant::fromValue(QDBusVariant(true));
    // Not awaited: the launcher may first have to be started, and callers read the
    // trust again anyway.
    m_bus.asyncCall(enable);
}

QFuture<bool> X11AccessibilityTrust::askIsProcessTrusted() const
{
    if (!m_display || m_display->isLost() || !m_hasXTest)
        return QtFuture::makeReadyFuture(false);
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QFuture<bool> future = answer->future();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(statusQuery(), statusTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [answer](QDBusPendingCallWatcher* call) {
        answer->addResult(!call->isError() && busOnIn(call->reply()));
        answer->finish();
        call->deleteLater();
    });
    return future;
}

QDBusMessage X11AccessibilityTrust::statusQuery() const
{
    QDBusMessage query =
        QDBusMessage::createMethodCall(launcherService, launcherPath, propertiesInterface, u"GetAll"_s);
    query << statusInterface;
    return query;
}

bool X11AccessibilityTrust::isAccessibilityBusOn() const
{
    return busOnIn(m_bus.call(statusQuery(), QDBus::Block, statusTimeoutMs));
}

bool X11AccessibilityTrust::busOnIn(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariantMap status = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    // A screen reader turns the bus on for every application, as the setting does.
    const auto isTrue = [&](const QString& name) {
        const QVariant value = status.value(name);
        return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
    };
    return isTrue(u"IsEnabled"_s) || isTrue(u"ScreenReaderEnabled"_s);
}
