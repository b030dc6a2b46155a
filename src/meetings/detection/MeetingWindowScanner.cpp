#include "meetings/detection/MeetingWindowScanner.h"

#include "meetings/detection/MeetingWindowPatterns.h"
#include "platform/AccessibilityTrust.h"
#include "platform/ApplicationWindows.h"

#include <QHash>

#include <algorithm>

MeetingWindowScanner::MeetingWindowScanner(ApplicationWindows& windows, AccessibilityTrust& trust)
    : m_windows(&windows)
    , m_trust(&trust)
{
}

bool MeetingWindowScanner::isRunning(const QString& bundleID) const
{
    const QList<ApplicationProcess> running = m_windows->runningApplications();
    return std::any_of(running.cbegin(), running.cend(), [&](const ApplicationProcess& application) {
        return !application.bundleID.isEmpty() && application.bundleID == bundleID && !application.isTerminated;
    });
}

QList<MeetingSighting> MeetingWindowScanner::sightings() const
{
    const QSet<QString> watched = MeetingWindowPatterns::watchedBundleIDs();
    QList<ApplicationProcess> kept;
    for (const ApplicationProcess& application : m_windows->runningApplications()) {
        if (!application.bundleID.isEmpty() && watched.contains(application.bundleID) && !application.isTerminated) {
            kept.append(application);
        }
    }
    if (kept.isEmpty()) {
        return {};
    }

    const QHash<qint32, QStringList> shown =
        m_trust->isProcessTrusted() ? QHash<qint32, QStringList>() : m_windows->windowServerTitles();
    QList<MeetingSighting> found;
    for (const ApplicationProcess& application : std::as_const(kept)) {
        // Trust may be granted or taken away while the scan runs.
        const QStringList titles = m_trust->isProcessTrusted() ? m_windows->accessibilityTitles(application.processId)
                                                               : shown.value(application.processId);
        if (auto sighting = MeetingWindowPatterns::sighting(application.bundleID, titles)) {
            found.append(std::move(*sighting));
        }
    }
    return found;
}

bool MeetingWindowScanner::isStillVisible(const MeetingSighting& sighting) const
{
    const QList<MeetingSighting> current = sightings();
    return std::any_of(current.cbegin(), current.cend(), [&](const MeetingSighting& seen) {
        return seen.app == sighting.app && seen.bundleID == sighting.bundleID;
    });
}
