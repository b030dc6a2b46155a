#pragma once

#include "platform/RunningInstances.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <chrono>

class QDBusServiceWatcher;

// The instance on the D-Bus session bus: the owner of the well-known name (the
// application identifier), which serves the interface "com.tamso.rorev.Instance"
// at "/Instance". The bus hands the name to one connection at a time and, asked
// without queueing, refuses everyone else at once: that is the whole decision.
// Without a session bus there is nobody to share with, and nobody can reach
// this instance.
class DBusRunningInstances final : public RunningInstances
{
    Q_OBJECT

public:
    static constexpr auto interfaceName = QLatin1StringView("com.tamso.rorev.Instance");
    static constexpr auto objectPath = QLatin1StringView("/Instance");
    // How long a request to the instance may take before it counts as not delivered.
    static constexpr std::chrono::milliseconds callTimeout {3000};
    // The longest action name passed on; names are short words and hyphens.
    static constexpr qsizetype actionNameLimit = 64;

    explicit DBusRunningInstances(const QString& serviceName,
                                  QDBusConnection connection = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    ~DBusRunningInstances() override;

    bool isOwner() const { return m_owner; }

    Claim claim() override;
    QCoro::Task<bool> activate() override;
    QCoro::Task<bool> reopen() override;
    QCoro::Task<bool> openUrl(QUrl url) override;
    QCoro::Task<bool> performAction(QString name) override;
    void terminate() override;
    void withdraw() override;

private:
    bool serveRequests();
    void stopServingRequests();
    QDBusMessage request(const QString& method) const;
    QCoro::Task<bool> deliver(QDBusMessage message);
    void reportReleased();

    QDBusConnection m_connection;
    QString m_serviceName;
    QObject* m_adaptor = nullptr;
    bool m_owner = false;
    QDBusServiceWatcher* m_releaseWatcher = nullptr;
};
