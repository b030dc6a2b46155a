#pragma once

#include <QString>

#include <memory>

class PrivateSessionBus;
typedef struct _ESourceRegistry ESourceRegistry;

// evolution-data-server on a session bus of the test's own, keeping its
// files under a folder of the test's; this process's GLib talks to it too.
// Stopped with the object.
class PrivateCalendarService
{
public:
    PrivateCalendarService();
    ~PrivateCalendarService();
    PrivateCalendarService(const PrivateCalendarService&) = delete;
    PrivateCalendarService& operator=(const PrivateCalendarService&) = delete;

    static bool isInstalled();
    // Starts the bus and its services with their files under `home`, and
    // opens the source registry; the problem, or empty.
    QString start(const QString& home);
    ESourceRegistry* registry() const { return m_registry; }

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
    ESourceRegistry* m_registry = nullptr;
};
