#pragma once

#include "platform/RunningInstances.h"

#include <QDBusConnection>
#include <QHash>

#include <chrono>

class QDBusServiceWatcher;

// The instances of the application on the D-Bus session bus. Each one owns the
// name "<identifier>.pid<process id>" and serves the interface
// "com.tamso.rorev.Instance" at "/Instance"; the others are the names with that
// prefix, ours left out. Without a session bus there are no others and nobody
// can reach this instance.
class DBusRunningInstances final : public RunningInstances
{
    Q_OBJECT

public:
    static constexpr auto interfaceName = QLatin1StringView("com.tamso.rorev.Instance");
    static constexpr auto objectPath = QLatin1StringView("/Instance");
    // How long a call to another instance may take before it counts as not answered.
    static constexpr std::chrono::milliseconds callTimeout {3000};

    // Registers this process under `identifier` (the application identifier).
    explicit DBusRunningInstances(const QString& identifier, QDBusConnection connection = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    ~DBusRunningInstances() override;

    // The name this instance owns; empty when it could not be registered.
    const QString& ownName() const { return m_ownName; }

    QStringList others() override;
    void activate(const QString& instance) override;
    void reopen(const QString& instance) override;
    bool openUrl(const QString& instance, const QUrl& url) override;
    void terminate(const QString& instance) override;
    void withdraw() override;

private:
    bool call(const QString& instance, const QString& method, const QVariantList& arguments = {});
    void watchUntilGone(const QString& instance);
    void reportGone(const QString& instance);

    QDBusConnection m_connection;
    QString m_prefix;
    QString m_ownName;
    QObject* m_adaptor = nullptr;
    QHash<QString, QDBusServiceWatcher*> m_watchers;
};
