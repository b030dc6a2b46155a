#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <optional>

// Whether a tray can show the app's icon, told without waiting on the tray's host.
// Qt's own check reads the StatusNotifier watcher with blocking calls: a host that is
// slow, or busy asking this app for its menu, would hold the GUI thread. The watcher's
// presence is asked of the bus asynchronously and followed as it comes and goes.
class TrayPresence final : public QObject
{
    Q_OBJECT

public:
    explicit TrayPresence(QDBusConnection bus, QObject* parent = nullptr);

    // False while the bus has not answered yet: ask again later.
    bool isAvailable() const;
    // Whether the bus has answered.
    bool isKnown() const { return m_watcherPresent.has_value(); }

signals:
    // The bus answered, or the watcher came or went.
    void changed();

private:
    std::optional<bool> m_watcherPresent;
    QDBusServiceWatcher m_watch;
};
