#include "meetings/detection/MeetingDetector.h"

MeetingDetector::MeetingDetector() = default;

MeetingDetector::~MeetingDetector() = default;

void MeetingDetector::start()
{
    m_started = true;
}
