/*
 * Turns one application's window titles into at most one call sighting. The bundle identifier
 * picks the path: an application rule if one lists it, otherwise the browser services if it is a
 * known browser, otherwise nothing. Matching is by plain substring on lower-cased titles, and the
 * sighting keeps the title as it was read. The tables are built on first use and never change
 * afterwards.
 */
#include "meetings/detection/MeetingWindowPatterns.h"

using namespace Qt::StringLiterals;

const QList<MeetingWindowPatterns::AppRule>& MeetingWindowPatterns::apps()
{
    // Fragments must be written in lower case, since only the titles are lowered before the
    // comparison. A bundle identifier belongs in one row only: the first row that lists it settles
    // the result.
    static const QList<AppRule> table {
        {{u"us.zoom.xos"_s}, u"Zoom"_s, {u"zoom meeting"_s, u"zoom webinar"_s}},
        {{u"com.microsoft.teams2"_s, u"com.microsoft.teams"_s},
         u"Teams"_s,
         {u"meeting"_s, u"call"_s, u"møde"_s, u"opkald"_s}},
        {{u"com.apple.FaceTime"_s}, u"FaceTime"_s, {}},
        {{u"com.tinyspeck.slackmacgap"_s}, u"Slack huddle"_s, {u"huddle"_s}},
        {{u"com.cisco.webexmeetingsapp"_s, u"com.webex.meetingmanager"_s}, u"Webex"_s, {u"meeting"_s, u"webex"_s}},
        {{u"com.whereby.app"_s}, u"Whereby"_s, {}},
        {{u"com.skype.skype"_s}, u"Skype"_s, {u"call"_s, u"opkald"_s}},
    };
    return table;
}

const QSet<QString>& MeetingWindowPatterns::browsers()
{
    static const QSet<QString> table {
        u"com.google.Chrome"_s,          u"com.google.Chrome.beta"_s, u"com.google.Chrome.canary"_s,
        u"org.chromium.Chromium"_s,      u"com.apple.Safari"_s,       u"com.apple.SafariTechnologyPreview"_s,
        u"company.thebrowser.Browser"_s, u"org.mozilla.firefox"_s,    u"com.microsoft.edgemac"_s,
        u"com.brave.Browser"_s,          u"com.vivaldi.Vivaldi"_s,    u"com.operasoftware.Opera"_s,
        u"com.kagi.kagimacOS"_s,
    };
    return table;
}

const QList<MeetingWindowPatterns::BrowserMeeting>& MeetingWindowPatterns::browserMeetings()
{
    // The dash is part of the first two Google Meet fragments, so "Meet - abc" matches while "Meet
    // the team" does not.
    static const QList<BrowserMeeting> table {
        {u"Google Meet"_s, {u"meet - "_s, u"meet \u2013 "_s, u"meet.google.com"_s, u"google meet"_s}},
        {u"Zoom"_s, {u"zoom meeting"_s, u"zoom.us"_s}},
        {u"Teams"_s, {u"microsoft teams"_s}},
        {u"Whereby"_s, {u"whereby"_s}},
        {u"Webex"_s, {u"webex"_s}},
        {u"Jitsi"_s, {u"jitsi"_s}},
    };
    return table;
}

QSet<QString> MeetingWindowPatterns::watchedBundleIDs()
{
    // Inserting into this copy detaches it, so the shared browser table stays as it is.
    QSet<QString> watched = browsers();
    for (const AppRule& rule : apps()) {
        for (const QString& bundleID : rule.bundleIDs) {
            watched.insert(bundleID);
        }
    }
    return watched;
}

std::optional<MeetingSighting> MeetingWindowPatterns::sighting(const QString& bundleID, const QStringList& titles)
{
    // Kept index for index with titles, so that a match at i can return the original spelling.
    QStringList lowered;
    lowered.reserve(titles.size());
    for (const QString& title : titles) {
        lowered.append(title.toLower());
    }

    for (const AppRule& rule : apps()) {
        if (!rule.bundleIDs.contains(bundleID)) {
            continue;
        }
        // Without fragments the first title is taken unread, but an application with no titles
        // gives no sighting.
        if (rule.titleContains.isEmpty()) {
            if (titles.isEmpty()) {
                return std::nullopt;
            }
            return MeetingSighting {rule.app, bundleID, titles.first()};
        }
        // With the Zoom titles "Settings" and "Zoom Meeting", i = 0 matches nothing and i = 1
        // returns "Zoom Meeting".
        for (qsizetype i = 0; i < lowered.size(); ++i) {
            for (const QString& fragment : rule.titleContains) {
                if (lowered[i].contains(fragment)) {
                    return MeetingSighting {rule.app, bundleID, titles[i]};
                }
            }
        }
        // A meeting application's own windows never count as a browser's.
        return std::nullopt;
    }

    if (!browsers().contains(bundleID)) {
        return std::nullopt;
    }
    // The title order decides first, then the row, then the fragment.
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        // A single title holding both "webex" and "google meet" is reported as Google Meet, the
        // earlier row.
        for (const BrowserMeeting& meeting : browserMeetings()) {
            for (const QString& fragment : meeting.fragments) {
                if (lowered[i].contains(fragment)) {
                    return MeetingSighting {meeting.name, bundleID, titles[i]};
                }
            }
        }
    }
    return std::nullopt;
}
