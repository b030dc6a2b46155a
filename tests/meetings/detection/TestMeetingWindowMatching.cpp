/*
 * Checks two lookups in a row: a name the desktop gives an application becomes a bundle
 * identifier, and that identifier with one window title becomes a meeting sighting or nothing. A
 * data row holds the names of one application, its title, and the service and identifier expected
 * at the end. The test body takes the first name that resolves and hands the result straight to
 * the window patterns. A row therefore fails when either table changes, or when the identifiers of
 * the one no longer fit the other.
 */
#include "TestMain.h"
#include "meetings/detection/MeetingWindowPatterns.h"
#include "platform/linux/x11/DesktopApplicationIdentity.h"

#include <QTest>

using namespace Qt::StringLiterals;

// From what the desktop names an application by (WM_CLASS, executable,
// Flatpak id) and its window titles to the call window the detector sees.
class TestMeetingWindowMatching : public QObject
{
    Q_OBJECT

private slots:
    void fromIdentityToSighting_data();
    void fromIdentityToSighting();
};

void TestMeetingWindowMatching::fromIdentityToSighting_data()
{
    // The order in the list matters: the test asks for the names from the front and stops at the
    // first that resolves.
    QTest::addColumn<QStringList>("identities");
    QTest::addColumn<QString>("title");
    // Empty when nothing is seen.
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("bundleID");

    const QString meet = u"Google Meet"_s;
    const QString chrome = u"com.google.Chrome"_s;
    const QString firefox = u"org.mozilla.firefox"_s;
    QTest::newRow("zoom, Zoom Meeting") << QStringList {u"zoom"_s} << u"Zoom Meeting"_s << u"Zoom"_s
                                        << u"us.zoom.xos"_s;
    QTest::newRow("zoom.real executable")
        << QStringList {u"zoom.real"_s} << u"Zoom Webinar"_s << u"Zoom"_s << u"us.zoom.xos"_s;
    QTest::newRow("Zoom's Flatpak") << QStringList {u"us.zoom.Zoom"_s} << u"Zoom Meeting"_s << u"Zoom"_s
                                    << u"us.zoom.xos"_s;
    // The Danish title is in capitals and has a letter outside ASCII. It must match and also come
    // back unchanged in the sighting.
    QTest::newRow("teams-for-linux, MØDE")
        << QStringList {u"teams-for-linux"_s} << u"MØDE med salg"_s << u"Teams"_s << u"com.microsoft.teams2"_s;
    // Being a call application is not enough: a chat title gives no sighting.
    QTest::newRow("teams, a chat") << QStringList {u"teams"_s} << u"Chat | Jens"_s << QString() << QString();
    QTest::newRow("Slack huddle") << QStringList {u"Slack"_s} << u"Huddle: #design - Slack"_s << u"Slack huddle"_s
                                  << u"com.tinyspeck.slackmacgap"_s;
    QTest::newRow("Slack's Flatpak") << QStringList {u"com.slack.Slack"_s} << u"huddle"_s << u"Slack huddle"_s
                                     << u"com.tinyspeck.slackmacgap"_s;
    QTest::newRow("CiscoCollabHost") << QStringList {u"CiscoCollabHost"_s} << u"Webex Meeting"_s << u"Webex"_s
                                     << u"com.cisco.webexmeetingsapp"_s;
    QTest::newRow("skypeforlinux") << QStringList {u"skypeforlinux"_s} << u"Call with Ana"_s << u"Skype"_s
                                   << u"com.skype.skype"_s;
    QTest::newRow("Skype's Flatpak") << QStringList {u"com.skype.Client"_s} << u"Opkald"_s << u"Skype"_s
                                     << u"com.skype.skype"_s;
    // The class resolves at once, so the second name is not needed. The browser's own name at the
    // end of the title does not hide the Meet prefix.
    QTest::newRow("Chrome app window, by class") << QStringList {u"Google-chrome"_s, u"crx_abcdefghijklmnop"_s}
                                                 << u"Meet \u2013 abc - Google Chrome"_s << meet << chrome;
    QTest::newRow("Chrome beta") << QStringList {u"Google-chrome-beta"_s} << u"Meet - abc"_s << meet
                                 << u"com.google.Chrome.beta"_s;
    // Linux calls this channel unstable, while the identifier it maps to ends in canary.
    QTest::newRow("Chrome unstable") << QStringList {u"google-chrome-unstable"_s} << u"Meet - abc"_s << meet
                                     << u"com.google.Chrome.canary"_s;
    // A title that marks a call in Zoom's own application counts in a browser too, but the
    // sighting carries the browser's identifier.
    QTest::newRow("Chromium") << QStringList {u"Chromium"_s} << u"Zoom Meeting"_s << u"Zoom"_s
                              << u"org.chromium.Chromium"_s;
    QTest::newRow("firefox-esr") << QStringList {u"firefox-esr"_s} << u"Meet - x \u2014 Mozilla Firefox"_s << meet
                                 << firefox;
    QTest::newRow("Firefox's Flatpak") << QStringList {u"org.mozilla.firefox"_s} << u"Jitsi Meet"_s << u"Jitsi"_s
                                       << firefox;
    QTest::newRow("Edge") << QStringList {u"Microsoft-edge"_s} << u"Meeting | Microsoft Teams"_s << u"Teams"_s
                          << u"com.microsoft.edgemac"_s;
    QTest::newRow("Brave") << QStringList {u"Brave-browser"_s} << u"Whereby"_s << u"Whereby"_s
                           << u"com.brave.Browser"_s;
    QTest::newRow("Vivaldi") << QStringList {u"Vivaldi-stable"_s} << u"Cisco Webex"_s << u"Webex"_s
                             << u"com.vivaldi.Vivaldi"_s;
    QTest::newRow("Opera") << QStringList {u"Opera"_s} << u"meet.google.com"_s << meet << u"com.operasoftware.Opera"_s;
    QTest::newRow("class in other case") << QStringList {u"FIREFOX"_s} << u"Meet - x"_s << meet << firefox;
    // The browser is known and the title even says Meeting, yet no service is named, so nothing is
    // seen.
    QTest::newRow("a browser page of no service")
        << QStringList {u"firefox"_s} << u"Meeting agenda"_s << QString() << QString();
    // The title would count for Zoom, so the empty result has to come from the name not resolving.
    QTest::newRow("an unknown class") << QStringList {u"Gedit"_s} << u"Zoom Meeting"_s << QString() << QString();
    // None of the three names resolves. The loop runs to its end and the patterns are asked with
    // an empty identifier, which must see nothing.
    QTest::newRow("no Linux version") << QStringList {u"FaceTime"_s, u"Safari"_s, u"Arc"_s} << u"Anna"_s << QString()
                                      << QString();
    // The first name gives nothing, the second gives us.zoom.xos, and the loop stops. Had firefox
    // been taken, the title would still match but the identifier would differ.
    QTest::newRow("the first known name")
        << QStringList {u"crx_abc"_s, u"zoom"_s, u"firefox"_s} << u"Zoom Meeting"_s << u"Zoom"_s << u"us.zoom.xos"_s;
}

void TestMeetingWindowMatching::fromIdentityToSighting()
{
    QFETCH(QStringList, identities);
    QFETCH(QString, title);
    QFETCH(QString, app);
    QFETCH(QString, bundleID);

    // Stays empty when no name resolves; that is still passed on below, so the patterns must cope
    // with an empty identifier.
    QString named;
    for (const QString& identity : identities) {
        named = DesktopApplicationIdentity::bundleID(identity);
        if (!named.isEmpty()) {
            break;
        }
    }
    const std::optional<MeetingSighting> seen = MeetingWindowPatterns::sighting(named, {title});
    if (app.isEmpty()) {
        QCOMPARE(seen, std::nullopt);
    } else {
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        // The title is compared too, so it must be passed through without trimming or a change of
        // case.
        QCOMPARE(seen, (MeetingSighting {app, bundleID, title}));
    }
}

TAMSO_TEST_GUILESS_MAIN(TestMeetingWindowMatching)

#include "TestMeetingWindowMatching.moc"
