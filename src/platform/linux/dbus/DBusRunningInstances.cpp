/*
 * Makes one start of the program the owner of a session bus name and lets other starts send it
 * requests. claim exports an InstanceAdaptor and then asks for the name; a start that is refused
 * takes the adaptor down again and can reach the owner through the request methods. On the owner's
 * side the adaptor turns each accepted call into a queued signal of RunningInstances. terminate
 * also watches the name and leads to the released signal once it is free, while withdraw gives up
 * both the name and the object.
 */
#include "platform/linux/dbus/DBusRunningInstances.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <qcoro/qcorodbus.h>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcInstances, "tamso.instances", QtWarningMsg)

namespace {

// What another start may call. Each request is passed on from the event loop,
// after the answer has gone out: a terminate must not cut its own reply.
class InstanceAdaptor final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tamso.rorev.Instance")

public:
    explicit InstanceAdaptor(RunningInstances* instances)
        : QObject(instances)
        , m_instances(instances)
    {
    }

public slots:
    Q_SCRIPTABLE void Activate() { post(&RunningInstances::activateRequested); }
    Q_SCRIPTABLE void Reopen() { post(&RunningInstances::reopenRequested); }
    Q_SCRIPTABLE void Terminate() { post(&RunningInstances::terminateRequested); }
    Q_SCRIPTABLE void OpenUrl(const QString& url)
    {
        // A malformed URL is dropped silently. The caller still gets an ordinary reply, so true
        // from openUrl means that the call was answered, not that the URL was accepted.
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid())
            return;
        QMetaObject::invokeMethod(
            m_instances, [instances = m_instances, parsed] { emit instances->openUrlRequested(parsed); },
            Qt::QueuedConnection);
    }

    // Anyone on the session bus may call: only a short name of lower-case
    // letters and hyphens is passed on.
    Q_SCRIPTABLE void PerformAction(const QString& name)
    {
        if (!isActionName(name))
            return;
        QMetaObject::invokeMethod(
            m_instances, [instances = m_instances, name] { emit instances->actionRequested(name); },
            Qt::QueuedConnection);
    }

private:
    static bool isActionName(const QString& name)
    {
        // The empty name needs its own test, because all_of is true for an empty range.
        // "open-panel" passes; "Open", "tab2" and a name of 65 characters do not.
        if (name.isEmpty() || name.size() > DBusRunningInstances::actionNameLimit)
            return false;
        return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return (c >= u'a' && c <= u'z') || c == u'-'; });
    }

    void post(void (RunningInstances::*request)())
    {
        // The lambda copies the pointer instead of using the adaptor, so a request already queued
        // still arrives if stopServingRequests deletes the adaptor first. With m_instances as the
        // context, it is discarded if that object is destroyed.
        QMetaObject::invokeMethod(
            m_instances, [instances = m_instances, request] { emit(instances->*request)(); }, Qt::QueuedConnection);
    }

    RunningInstances* m_instances;
};

} // namespace

DBusRunningInstances::DBusRunningInstances(const QString& serviceName, QDBusConnection connection, QObject* parent)
    : RunningInstances(parent)
    , m_connection(std::move(connection))
    , m_serviceName(serviceName)
{
}

DBusRunningInstances::~DBusRunningInstances()
{
    withdraw();
}

RunningInstances::Claim DBusRunningInstances::claim()
{
    if (m_owner)
        return Claim::Owned;
    QDBusConnectionInterface* bus = m_connection.isConnected() ? m_connection.interface() : nullptr;
    // Owned without a bus leaves m_owner false: the caller may run, but there is no name for
    // withdraw to give back.
    if (!bus)
        return Claim::Owned;
    // Served before the name is ours: a start the bus refuses may call at once.
    if (!serveRequests())
        qCWarning(lcInstances, "cannot serve %s; other starts will not reach this one", objectPath.data());
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
        m_serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        // Set only when the bus really granted the name, since withdraw unregisters the name on
        // the strength of this flag.
        m_owner = true;
        return Claim::Owned;
    }
    // The name is not ours, so the object exported above must not stay reachable on this
    // connection.
    stopServingRequests();
    if (reply.isValid())
        return Claim::Taken;
    // A bus that does not answer is no bus: run alone.
    qCWarning(lcInstances) << "the session bus refused" << m_serviceName << reply.error().message();
    return Claim::Owned;
}

QCoro::Task<bool> DBusRunningInstances::activate()
{
    return deliver(request(u"Activate"_s));
}

QCoro::Task<bool> DBusRunningInstances::reopen()
{
    return deliver(request(u"Reopen"_s));
}

QCoro::Task<bool> DBusRunningInstances::openUrl(QUrl url)
{
    QDBusMessage message = request(u"OpenUrl"_s);
    // Sent percent-encoded, a space as %20 for example, because the receiving side parses the text
    // in strict mode.
    message << url.toString(QUrl::FullyEncoded);
    return deliver(std::move(message));
}

QCoro::Task<bool> DBusRunningInstances::performAction(QString name)
{
    QDBusMessage message = request(u"PerformAction"_s);
    message << name;
    return deliver(std::move(message));
}

void DBusRunningInstances::terminate()
{
    if (!m_connection.isConnected())
        return;
    // The watch is set up before the request goes out, so a quick exit is not missed. A repeated
    // terminate keeps the watcher already waiting.
    if (!m_releaseWatcher) {
        m_releaseWatcher =
            new QDBusServiceWatcher(m_serviceName, m_connection, QDBusServiceWatcher::WatchForUnregistration, this);
        connect(m_releaseWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
                &DBusRunningInstances::reportReleased);
    }
    // Not awaited: the instance may hold its quit back for a while.
    m_connection.send(request(u"Terminate"_s));
    // It may have gone before the watch began.
    if (!m_connection.interface()->isServiceRegistered(m_serviceName).value())
        QMetaObject::invokeMethod(this, &DBusRunningInstances::reportReleased, Qt::QueuedConnection);
}

void DBusRunningInstances::withdraw()
{
    // Both halves check their own state, so calling this twice, or without a successful claim,
    // does nothing further. Afterwards claim can be tried again.
    if (m_owner) {
        m_connection.unregisterService(m_serviceName);
        m_owner = false;
    }
    stopServingRequests();
}

bool DBusRunningInstances::serveRequests()
{
    if (m_adaptor)
        return true;
    auto* adaptor = new InstanceAdaptor(this);
    // Exports only the slots marked Q_SCRIPTABLE. Registration fails when the path is already in
    // use on this connection, and the adaptor is then deleted so that m_adaptor stays null.
    if (!m_connection.registerObject(objectPath, adaptor, QDBusConnection::ExportScriptableSlots)) {
        delete adaptor;
        return false;
    }
    m_adaptor = adaptor;
    return true;
}

void DBusRunningInstances::stopServingRequests()
{
    if (!m_adaptor)
        return;
    // Taken off the bus before it is deleted, so no call can be dispatched to a dead object.
    m_connection.unregisterObject(objectPath);
    delete m_adaptor;
    m_adaptor = nullptr;
}

QDBusMessage DBusRunningInstances::request(const QString& method) const
{
    // interfaceName must equal the D-Bus Interface string declared in InstanceAdaptor, or the call
    // finds no slot there.
    QDBusMessage message = QDBusMessage::createMethodCall(m_serviceName, objectPath, interfaceName, method);
    // The instance runs or it does not: the bus must never start one.
    message.setAutoStartService(false);
    return message;
}

// Takes the message by value because the coroutine keeps it across the wait, after the caller's
// own message is gone.
QCoro::Task<bool> DBusRunningInstances::deliver(QDBusMessage message)
{
    if (!m_connection.isConnected())
        co_return false;
    const QDBusMessage reply = co_await m_connection.asyncCall(message, int(callTimeout.count()));
    // An error reply and a time-out both arrive as an error message and so give false.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

void DBusRunningInstances::reportReleased()
{
    // A non-null watcher means a release is still awaited. The watcher's signal and the queued
    // check in terminate may both come here; the second finds null and stops, so released is
    // emitted once.
    if (!m_releaseWatcher)
        return;
    // Deleted later because this may be running inside the watcher's own signal. The pointer is
    // cleared before the emit, so a slot that calls terminate again gets a new watcher.
    m_releaseWatcher->deleteLater();
    m_releaseWatcher = nullptr;
    emit released();
}

#include "DBusRunningInstances.moc"
