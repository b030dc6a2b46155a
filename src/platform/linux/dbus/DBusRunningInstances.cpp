#include "platform/linux/dbus/DBusRunningInstances.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What another instance may call. Each request is passed on from the event
// loop, after the answer has gone out: a terminate must not cut its own reply.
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
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid())
            return;
        QMetaObject::invokeMethod(
            m_instances, [instances = m_instances, parsed] { emit instances->openUrlRequested(parsed); },
            Qt::QueuedConnection);
    }

private:
    void post(void (RunningInstances::*request)())
    {
        QMetaObject::invokeMethod(
            m_instances, [instances = m_instances, request] { emit(instances->*request)(); }, Qt::QueuedConnection);
    }

    RunningInstances* m_instances;
};

qint64 processIdOf(const QString& name, const QString& prefix)
{
    bool ok = false;
    const qint64 pid = QStringView(name).sliced(prefix.size()).toLongLong(&ok);
    return ok ? pid : -1;
}

} // namespace

DBusRunningInstances::DBusRunningInstances(const QString& identifier, QDBusConnection connection, QObject* parent)
    : RunningInstances(parent)
    , m_connection(std::move(connection))
    , m_prefix(identifier + u".pid"_s)
{
    if (!m_connection.isConnected())
        return;
    const QString name = m_prefix + QString::number(QCoreApplication::applicationPid());
    auto* adaptor = new InstanceAdaptor(this);
    if (!m_connection.registerObject(objectPath, adaptor, QDBusConnection::ExportScriptableSlots)) {
        delete adaptor;
        return;
    }
    if (!m_connection.registerService(name)) {
        m_connection.unregisterObject(objectPath);
        delete adaptor;
        return;
    }
    m_adaptor = adaptor;
    m_ownName = name;
}

DBusRunningInstances::~DBusRunningInstances()
{
    withdraw();
}

QStringList DBusRunningInstances::others()
{
    if (!m_connection.isConnected() || !m_connection.interface())
        return {};
    const QDBusReply<QStringList> names = m_connection.interface()->registeredServiceNames();
    if (!names.isValid())
        return {};
    QStringList others;
    for (const QString& name : names.value()) {
        if (name.startsWith(m_prefix) && name != m_ownName && processIdOf(name, m_prefix) > 0)
            others.append(name);
    }
    // Process numbers grow with time until they wrap: the lowest is most likely the oldest.
    std::ranges::sort(others, {}, [this](const QString& name) { return processIdOf(name, m_prefix); });
    return others;
}

void DBusRunningInstances::activate(const QString& instance)
{
    call(instance, u"Activate"_s);
}

void DBusRunningInstances::reopen(const QString& instance)
{
    call(instance, u"Reopen"_s);
}

bool DBusRunningInstances::openUrl(const QString& instance, const QUrl& url)
{
    return call(instance, u"OpenUrl"_s, {url.toString(QUrl::FullyEncoded)});
}

void DBusRunningInstances::terminate(const QString& instance)
{
    if (!m_connection.isConnected())
        return;
    watchUntilGone(instance);
    QDBusMessage message = QDBusMessage::createMethodCall(instance, objectPath, interfaceName, u"Terminate"_s);
    message.setAutoStartService(false);
    // The answer is not awaited: the other instance may hold its quit back for a while.
    m_connection.send(message);
}

void DBusRunningInstances::withdraw()
{
    if (m_ownName.isEmpty())
        return;
    m_connection.unregisterService(m_ownName);
    m_connection.unregisterObject(objectPath);
    delete m_adaptor;
    m_adaptor = nullptr;
    m_ownName.clear();
}

bool DBusRunningInstances::call(const QString& instance, const QString& method, const QVariantList& arguments)
{
    if (!m_connection.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(instance, objectPath, interfaceName, method);
    message.setAutoStartService(false);
    message.setArguments(arguments);
    const QDBusMessage reply = m_connection.call(message, QDBus::Block, static_cast<int>(callTimeout.count()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

void DBusRunningInstances::watchUntilGone(const QString& instance)
{
    if (m_watchers.contains(instance))
        return;
    auto* watcher = new QDBusServiceWatcher(instance, m_connection, QDBusServiceWatcher::WatchForUnregistration, this);
    m_watchers.insert(instance, watcher);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this, instance] { reportGone(instance); });
    // It may have left before the watch began.
    if (!m_connection.interface()->isServiceRegistered(instance).value())
        QMetaObject::invokeMethod(
            this, [this, instance] { reportGone(instance); }, Qt::QueuedConnection);
}

void DBusRunningInstances::reportGone(const QString& instance)
{
    QDBusServiceWatcher* watcher = m_watchers.take(instance);
    if (!watcher)
        return;
    watcher->deleteLater();
    emit instanceEnded(instance);
}

#include "DBusRunningInstances.moc"
