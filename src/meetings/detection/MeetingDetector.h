#pragma once

#include "platform/SharedInstance.h"

#include <QtGlobal>

// Offers to record a meeting when a call or a calendar meeting is seen. Detection is not built yet: starting only marks
// it started.
class MeetingDetector : public SharedInstance<MeetingDetector>
{
public:
    MeetingDetector();
    ~MeetingDetector();
    Q_DISABLE_COPY_MOVE(MeetingDetector)

    // Called once at start-up; a second call does nothing.
    void start();
    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};
