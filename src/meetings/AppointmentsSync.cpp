#include "meetings/AppointmentsSync.h"

namespace {

AppointmentsSync* sharedInstance = nullptr;

} // namespace

AppointmentsSync::AppointmentsSync() = default;

AppointmentsSync::~AppointmentsSync()
{
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

AppointmentsSync& AppointmentsSync::shared()
{
    Q_ASSERT_X(sharedInstance, "AppointmentsSync::shared", "the composition root has not registered it");
    return *sharedInstance;
}

void AppointmentsSync::setShared(AppointmentsSync* instance)
{
    sharedInstance = instance;
}

void AppointmentsSync::start()
{
    m_started = true;
}
