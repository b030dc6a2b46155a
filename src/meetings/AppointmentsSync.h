#pragma once

#include "platform/SharedInstance.h"

#include <QtGlobal>

// Offers to record the meetings booked in the maker's appointments service. The sync is not built yet: starting only
// marks it started.
class AppointmentsSync : public SharedInstance<AppointmentsSync>
{
public:
    AppointmentsSync();
    ~AppointmentsSync();
    Q_DISABLE_COPY_MOVE(AppointmentsSync)

    // Called once at start-up; a second call does nothing.
    void start();
    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};
