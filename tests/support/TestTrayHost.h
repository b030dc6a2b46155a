#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>

#include <optional>

// A system tray on the test session bus, as a StatusNotifier host (the tray of
// Plasma, of GNOME's AppIndicator extension, of waybar) offers it: applications
// that see it put their tray icon and menu on the bus, where a test reads the
// menu and chooses its items as the user would.
class TestTrayHost final : public QDBusVirtualObject
{
    Q_OBJECT

public:
    TestTrayHost();
    ~TestTrayHost() override;

    // False when the watcher's name is taken (another tray runs).
    bool isRegistered() const { return m_registered; }
    // The bus names of the icons registered so far.
    const QStringList& items() const { return m_items; }

    // The labels of the menu of the item, top level, in order; nothing when the
    // menu did not answer within `timeoutMs`.
    static std::optional<QStringList> menuLabels(const QString& item, int timeoutMs);
    // Chooses the top-level entry with that label; false when there is none or
    // the menu did not answer within `timeoutMs`.
    static bool choose(const QString& item, const QString& label, int timeoutMs);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    QDBusConnection m_connection;
    bool m_registered = false;
    QStringList m_items;
};
