#pragma once

#include <QtGlobal>

// Offers to record a meeting when a call or a calendar meeting is seen. Detection is not built yet: starting only marks
// it started.
class MeetingDetector
{
public:
    MeetingDetector();
    ~MeetingDetector();
    Q_DISABLE_COPY_MOVE(MeetingDetector)

    // The instance the composition root registered.
    static MeetingDetector& shared();
    static void setShared(MeetingDetector* instance);

    // Called once at start-up; a second call does nothing.
    void start();
    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};
