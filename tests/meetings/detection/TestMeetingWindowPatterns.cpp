/*
 * Feeds one application's bundle identifier and its list of window titles to the pattern tables
 * and compares the sighting that comes back. The rows cover call applications, which have title
 * rules of their own, and browsers, where the title has to name a service. They also fix the
 * precedence: titles are tried in the order given, and within one title the order of the table
 * decides. A last test pins the set of identifiers worth watching, which has to grow or shrink
 * together with the tables.
 */
#include "TestMain.h"
#include "meetings/detection/MeetingWindowPatterns.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Matching one application's window titles against the tables.
class TestMeetingWindowPatterns : public QObject
{
    Q_OBJECT

private slots:
    void sighting_data();
    void sighting();
    void watchedBundleIDs();
};

namespace {

// Shared by the rows below. The comparison is case-sensitive, so the spelling here has to be
// exact.
const QString zoomApplication = u"us.zoom.xos"_s;
const QString teams = u"com.microsoft.teams2"_s;
const QString faceTime = u"com.apple.FaceTime"_s;
const QString chrome = u"com.google.Chrome"_s;
const QString safari = u"com.apple.Safari"_s;
const QString firefox = u"org.mozilla.firefox"_s;

} // namespace

void TestMeetingWindowPatterns::sighting_data()
{
    QTest::addColumn<QString>("bundleID");
    QTest::addColumn<QStringList>("titles");
    // Empty when nothing is seen.
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("title");

    // Both titles would do for FaceTime, as a title needs no special word there. The first in the
    // list is the one reported.
    QTest::newRow("FaceTime: the first titled window")
        << faceTime << QStringList {u"Anna Berg"_s, u"FaceTime"_s} << u"FaceTime"_s << u"Anna Berg"_s;
    // With no titles there is nothing to match, even for an application that accepts whatever
    // title it is given.
    QTest::newRow("FaceTime without titled windows") << faceTime << QStringList {} << QString() << QString();
    QTest::newRow("Teams, Danish call with a capital")
        << teams << QStringList {u"Opkald med Jens"_s} << u"Teams"_s << u"Opkald med Jens"_s;
    QTest::newRow("Teams, Danish meeting in capitals")
        << teams << QStringList {u"MØDE: Salg"_s} << u"Teams"_s << u"MØDE: Salg"_s;
    // The sighting keeps the identifier that was asked for, so a call seen under the older one is
    // not rewritten to the newer.
    QTest::newRow("Teams, the older identifier")
        << u"com.microsoft.teams"_s << QStringList {u"Weekly Meeting"_s} << u"Teams"_s << u"Weekly Meeting"_s;
    // The product name in the title is not enough within the Teams application itself; a word for
    // a call or meeting is missing.
    QTest::newRow("Teams chat") << teams << QStringList {u"Chat | Microsoft Teams"_s} << QString() << QString();
    // The first title does not match and is passed over, so a main window in front does not hide
    // the call behind it. The title comes back with its capitals.
    QTest::newRow("Zoom Meeting, case kept")
        << zoomApplication << QStringList {u"Zoom Workplace"_s, u"Zoom Meeting"_s} << u"Zoom"_s << u"Zoom Meeting"_s;
    QTest::newRow("Zoom webinar") << zoomApplication << QStringList {u"Zoom Webinar 40 min"_s} << u"Zoom"_s
                                  << u"Zoom Webinar 40 min"_s;
    QTest::newRow("Zoom's main window") << zoomApplication << QStringList {u"Zoom Workplace"_s} << QString()
                                        << QString();
    QTest::newRow("Slack Huddle") << u"com.tinyspeck.slackmacgap"_s << QStringList {u"Huddle in #general"_s}
                                  << u"Slack huddle"_s << u"Huddle in #general"_s;
    QTest::newRow("Skype call") << u"com.skype.skype"_s << QStringList {u"Skype Call"_s} << u"Skype"_s
                                << u"Skype Call"_s;
    // For this application its bare name as a title already counts as a call, unlike Zoom's main
    // window above.
    QTest::newRow("Webex") << u"com.webex.meetingmanager"_s << QStringList {u"Webex"_s} << u"Webex"_s << u"Webex"_s;
    // The dash is U+2013. The next row has a plain hyphen in the same place, and both spellings
    // must be recognised.
    QTest::newRow("Chrome, Meet with an en dash")
        << chrome << QStringList {u"Meet \u2013 abc-defg-hij"_s} << u"Google Meet"_s << u"Meet \u2013 abc-defg-hij"_s;
    QTest::newRow("Chrome, Meet with a hyphen") << chrome << QStringList {u"Meet - abc - Google Chrome"_s}
                                                << u"Google Meet"_s << u"Meet - abc - Google Chrome"_s;
    QTest::newRow("Firefox, Meet with a hyphen") << firefox << QStringList {u"Meet - x \u2014 Mozilla Firefox"_s}
                                                 << u"Google Meet"_s << u"Meet - x \u2014 Mozilla Firefox"_s;
    QTest::newRow("the meeting host in a title") << chrome << QStringList {u"meet.google.com/abc-defg-hij"_s}
                                                 << u"Google Meet"_s << u"meet.google.com/abc-defg-hij"_s;
    QTest::newRow("Safari, Zoom Meeting")
        << safari << QStringList {u"Zoom Meeting"_s} << u"Zoom"_s << u"Zoom Meeting"_s;
    // The host name stands at the end of the title here, so the match cannot be tied to the
    // beginning.
    QTest::newRow("zoom.us in a browser")
        << chrome << QStringList {u"Launch Meeting - zoom.us"_s} << u"Zoom"_s << u"Launch Meeting - zoom.us"_s;
    // The title names two services. Jitsi comes first in the text, but Google Meet has the earlier
    // row in the table and wins.
    QTest::newRow("one title, the earlier row wins")
        << chrome << QStringList {u"Jitsi or Google Meet"_s} << u"Google Meet"_s << u"Jitsi or Google Meet"_s;
    // Titles are the outer loop and table rows the inner one. The first title matches Jitsi and
    // ends the search; with the loops swapped, the second title would give Google Meet.
    QTest::newRow("the first title wins over the earlier row")
        << chrome << QStringList {u"Jitsi Meet | standup"_s, u"Google Meet"_s} << u"Jitsi"_s
        << u"Jitsi Meet | standup"_s;
    QTest::newRow("Teams in a browser") << firefox << QStringList {u"Call | Microsoft Teams"_s} << u"Teams"_s
                                        << u"Call | Microsoft Teams"_s;
    // The words meeting and Google both occur, but not as the name of a call service, so a page of
    // notes is not taken for a call.
    QTest::newRow("a browser page of no service")
        << chrome << QStringList {u"Weekly meeting notes - Google Docs"_s} << QString() << QString();
    QTest::newRow("an application of no table")
        << u"org.gnome.TextEditor"_s << QStringList {u"Meeting notes"_s} << QString() << QString();
    // Titles match whatever their case, identifiers do not: the same title gives a sighting under
    // us.zoom.xos.
    QTest::newRow("identifiers are case-sensitive")
        << u"US.ZOOM.XOS"_s << QStringList {u"Zoom Meeting"_s} << QString() << QString();
    // The browser table is not a fallback. This title counts in Chrome, but Zoom's identifier only
    // gets Zoom's own title rules.
    QTest::newRow("a meeting application is never a browser")
        << zoomApplication << QStringList {u"Google Meet"_s} << QString() << QString();
}

void TestMeetingWindowPatterns::sighting()
{
    QFETCH(QString, bundleID);
    QFETCH(QStringList, titles);
    QFETCH(QString, app);
    QFETCH(QString, title);

    const std::optional<MeetingSighting> seen = MeetingWindowPatterns::sighting(bundleID, titles);
    if (app.isEmpty()) {
        QCOMPARE(seen, std::nullopt);
    } else {
        // The expected identifier is the very one passed in, so these rows also check that it is
        // handed back unaltered.
        QCOMPARE(seen, (MeetingSighting {app, bundleID, title}));
    }
}

void TestMeetingWindowPatterns::watchedBundleIDs()
{
    const QSet<QString> watched = MeetingWindowPatterns::watchedBundleIDs();
    // The exact size catches an identifier added or dropped by accident. Whoever changes the
    // tables on purpose has to change this number as well.
    QCOMPARE(watched.size(), 22);
    // The older Teams identifier has to be watched too, or its windows would not get as far as the
    // title rules.
    QVERIFY(watched.contains(u"com.microsoft.teams"_s));
    QVERIFY(watched.contains(u"com.kagi.kagimacOS"_s));
}

TAMSO_TEST_GUILESS_MAIN(TestMeetingWindowPatterns)

#include "TestMeetingWindowPatterns.moc"
