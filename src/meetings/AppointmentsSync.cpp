/*
 * Keeps one flag, which start() sets and nothing here clears.
 */
#include "meetings/AppointmentsSync.h"

AppointmentsSync::AppointmentsSync() = default;

AppointmentsSync::~AppointmentsSync() = default;

void AppointmentsSync::start()
{
    m_started = true;
}
