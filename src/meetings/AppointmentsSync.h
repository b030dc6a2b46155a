#pragma once

#include <QtGlobal>

// Offers to record the meetings booked in the maker's appointments service. The sync is not built yet: starting only
// marks it started.
class AppointmentsSync
{
public:
    AppointmentsSync();
    ~AppointmentsSync();
    Q_DISABLE_COPY_MOVE(AppointmentsSync)

    // The instance the composition root registered.
    static AppointmentsSync& shared();
    static void setShared(AppointmentsSync* instance);

    // Called once at start-up; a second call does nothing.
    void start();
    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};
