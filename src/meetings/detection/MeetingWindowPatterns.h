#pragma once

#include "meetings/detection/MeetingSighting.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The known meeting applications, browsers and browser meeting services, as
// fixed tables, and how a window title is matched against them. Bundle
// identifiers are those the desktop backend maps the running applications
// to. Fragments are lower case; titles are lower-cased before matching.
class MeetingWindowPatterns
{
public:
    MeetingWindowPatterns() = delete;

    // One native meeting application.
    struct AppRule
    {
        QStringList bundleIDs;
        QString app;
        // One must occur in a title; none means any titled window counts.
        QStringList titleContains;
    };

    // One meeting service used in a browser.
    struct BrowserMeeting
    {
        QString name;
        QStringList fragments;
    };

    // In the order they are tried.
    static const QList<AppRule>& apps();
    static const QSet<QString>& browsers();
    // In the order they are tried.
    static const QList<BrowserMeeting>& browserMeetings();
    // Every bundle identifier of apps() and browsers().
    static QSet<QString> watchedBundleIDs();

    // The call window among one application's window titles (in window
    // order), or nothing.
    static std::optional<MeetingSighting> sighting(const QString& bundleID, const QStringList& titles);
};
