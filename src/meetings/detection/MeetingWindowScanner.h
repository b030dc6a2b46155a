#pragma once

#include "meetings/detection/MeetingSighting.h"

#include <QFuture>
#include <QList>
#include <QString>

class AccessibilityTrust;
class ApplicationWindows;

// Which known meeting applications, or browser tabs of known meeting
// services, show a call window right now. Keeps nothing between calls: every
// call reads the running applications and their windows afresh. With
// accessibility trust each application's own window list is read, minimised
// windows included; without it, what the window server shows.
class MeetingWindowScanner
{
public:
    MeetingWindowScanner(ApplicationWindows& windows, AccessibilityTrust& trust);

    // Some running, not terminated application has exactly this identifier.
    bool isRunning(const QString& bundleID) const;
    // One sighting at most per running watched application, in the order of
    // the running applications.
    QList<MeetingSighting> sightings() const;
    // The same with the trust already known, so that no call waits for the
    // desktop's accessibility bus.
    QList<MeetingSighting> sightings(bool trusted) const;
    // The current sightings hold one of the same app and application; the
    // title may have changed.
    bool isStillVisible(const MeetingSighting& sighting) const;
    bool isStillVisible(const MeetingSighting& sighting, bool trusted) const;
    // Whether the scan may read each application's own window list; asked
    // without waiting.
    QFuture<bool> askTrust() const;

private:
    ApplicationWindows* m_windows;
    AccessibilityTrust* m_trust;
};
