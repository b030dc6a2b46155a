/*
 * Holds a started flag and a plain pointer to the registered detector, which is not owned here.
 * setShared() must come before shared().
 */
#include "meetings/MeetingDetector.h"

namespace {

MeetingDetector* sharedInstance = nullptr;

} // namespace

MeetingDetector::MeetingDetector() = default;

MeetingDetector::~MeetingDetector()
{
    // Destroying a detector that is not the registered one leaves the registration alone.
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

MeetingDetector& MeetingDetector::shared()
{
    Q_ASSERT_X(sharedInstance, "MeetingDetector::shared", "the composition root has not registered it");
    return *sharedInstance;
}

void MeetingDetector::setShared(MeetingDetector* instance)
{
    sharedInstance = instance;
}

void MeetingDetector::start()
{
    m_started = true;
}
