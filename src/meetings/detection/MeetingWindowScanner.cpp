/*
 * Joins the running applications with their window titles and passes each watched one to
 * MeetingWindowPatterns::sighting. Accessibility trust decides where the titles come from; the
 * overloads without a trust argument query it first and then share the same scan.
 */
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
    return sightings(m_trust->isProcessTrusted());
}

QFuture<bool> MeetingWindowScanner::askTrust() const
{
    return m_trust->askIsProcessTrusted();
}

QList<MeetingSighting> MeetingWindowScanner::sightings(bool trusted) const
{
    const QSet<QString> watched = MeetingWindowPatterns::watchedBundleIDs();
    QList<ApplicationProcess> kept;
    for (const ApplicationProcess& application : m_windows->runningApplications()) {
        if (!application.bundleID.isEmpty() && watched.contains(application.bundleID) && !application.isTerminated) {
            kept.append(application);
        }
    }
    // Returns before any titles are read when no watched application runs.
    if (kept.isEmpty()) {
        return {};
    }

    // The window server is asked once for all processes, and the result is looked up by process
    // identifier below. With trust the hash stays empty, because titles are then read per process.
    const QHash<qint32, QStringList> shown = trusted ? QHash<qint32, QStringList>() : m_windows->windowServerTitles();
    QList<MeetingSighting> found;
    for (const ApplicationProcess& application : std::as_const(kept)) {
        // A process missing from the hash yields an empty list, which never produces a sighting.
        const QStringList titles =
            trusted ? m_windows->accessibilityTitles(application.processId) : shown.value(application.processId);
        if (auto sighting = MeetingWindowPatterns::sighting(application.bundleID, titles)) {
            found.append(std::move(*sighting));
        }
    }
    return found;
}

bool MeetingWindowScanner::isStillVisible(const MeetingSighting& sighting) const
{
    return isStillVisible(sighting, m_trust->isProcessTrusted());
}

bool MeetingWindowScanner::isStillVisible(const MeetingSighting& sighting, bool trusted) const
{
    // Scans everything again. The title is left out of the comparison, so a renamed window still
    // counts, but a browser that moved from Google Meet to Zoom does not, as app differs.
    const QList<MeetingSighting> current = sightings(trusted);
    return std::any_of(current.cbegin(), current.cend(), [&](const MeetingSighting& seen) {
        return seen.app == sighting.app && seen.bundleID == sighting.bundleID;
    });
}
