/*
 * Translates the differing names one application goes by on Linux into a single identifier, by an
 * exact lookup of the lower-cased name in a fixed hash built on first use; several names may share
 * one result.
 */
#include "platform/linux/x11/DesktopApplicationIdentity.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Built once, on the first call, and only read afterwards; the language makes that first
// initialisation thread-safe. A key with a capital letter could never be found, since the caller
// lower-cases what it looks up, while the values keep their own case.
const QHash<QString, QString>& table()
{
    // Keys in lower case.
    static const QHash<QString, QString> identities {
        {u"zoom"_s, u"us.zoom.xos"_s},
        {u"zoom.real"_s, u"us.zoom.xos"_s},
        {u"us.zoom.zoom"_s, u"us.zoom.xos"_s},
        {u"teams-for-linux"_s, u"com.microsoft.teams2"_s},
        {u"teams"_s, u"com.microsoft.teams2"_s},
        {u"slack"_s, u"com.tinyspeck.slackmacgap"_s},
        {u"com.slack.slack"_s, u"com.tinyspeck.slackmacgap"_s},
        {u"webex"_s, u"com.cisco.webexmeetingsapp"_s},
        {u"ciscocollabhost"_s, u"com.cisco.webexmeetingsapp"_s},
        {u"skypeforlinux"_s, u"com.skype.skype"_s},
        {u"com.skype.client"_s, u"com.skype.skype"_s},
        {u"google-chrome"_s, u"com.google.Chrome"_s},
        {u"google-chrome-beta"_s, u"com.google.Chrome.beta"_s},
        {u"google-chrome-unstable"_s, u"com.google.Chrome.canary"_s},
        {u"com.google.chrome"_s, u"com.google.Chrome"_s},
        {u"chromium"_s, u"org.chromium.Chromium"_s},
        {u"org.chromium.chromium"_s, u"org.chromium.Chromium"_s},
        {u"firefox"_s, u"org.mozilla.firefox"_s},
        {u"firefox-esr"_s, u"org.mozilla.firefox"_s},
        {u"org.mozilla.firefox"_s, u"org.mozilla.firefox"_s},
        {u"microsoft-edge"_s, u"com.microsoft.edgemac"_s},
        {u"com.microsoft.edge"_s, u"com.microsoft.edgemac"_s},
        {u"brave-browser"_s, u"com.brave.Browser"_s},
        {u"com.brave.browser"_s, u"com.brave.Browser"_s},
        {u"vivaldi-stable"_s, u"com.vivaldi.Vivaldi"_s},
        {u"com.vivaldi.vivaldi"_s, u"com.vivaldi.Vivaldi"_s},
        {u"opera"_s, u"com.operasoftware.Opera"_s},
        {u"com.opera.opera"_s, u"com.operasoftware.Opera"_s},
    };
    return identities;
}

} // namespace

QString DesktopApplicationIdentity::bundleID(const QString& identity)
{
    // Only whole names match, so each variant needs its own entry: "Google-chrome" becomes
    // "google-chrome" and gives "com.google.Chrome", but "google-chrome-dev" has no entry and
    // gives the null string that value() returns by default.
    return identity.isEmpty() ? QString() : table().value(identity.toLower());
}
