/*
 * Runs the meeting window scanner over a fake list of applications and windows, so that no desktop
 * is needed. The tests fill the lists, ask for sightings, running state or continued visibility,
 * and compare the answers. Windows belong to an application through its process number, and
 * applications are reported in the order of their list. Accessibility trust changes which windows
 * count and in what order, so several tests run both with and without it.
 */
#include "TestMain.h"
#include "meetings/detection/MeetingWindowScanner.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/fake/FakeApplicationWindows.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The scanner over scripted applications and windows.
class TestMeetingWindowScanner : public QObject
{
    Q_OBJECT

private slots:
    void oneSightingPerApplicationInTheirOrder_data();
    void oneSightingPerApplicationInTheirOrder();
    void minimisedWindowsCountOnlyWithTrust_data();
    void minimisedWindowsCountOnlyWithTrust();
    void untitledWindowsAreNoCall_data();
    void untitledWindowsAreNoCall();
    void terminatedApplicationsAreNeitherScannedNorRunning();
    void isRunningComparesTheWholeIdentifier_data();
    void isRunningComparesTheWholeIdentifier();
    void stillVisibleIgnoresTheTitle_data();
    void stillVisibleIgnoresTheTitle();
    void noWatchedApplicationReadsNoWindow();
};

namespace {

const QString zoomBundle = u"us.zoom.xos"_s;
const QString chromeBundle = u"com.google.Chrome"_s;
const QString firefoxBundle = u"org.mozilla.firefox"_s;
const QString faceTimeBundle = u"com.apple.FaceTime"_s;

// One scanner with the fakes it reads from. The lists can be changed after construction and the
// next call sees the change, which several tests rely on.
struct Scanned
{
    FakeApplicationWindows windows;
    FakeAccessibilityTrust trust;
    // Declared after the two fakes because members are built in this order and destroyed in
    // reverse. Moved above them, the scanner would be given objects that do not exist yet.
    MeetingWindowScanner scanner {windows, trust};

    explicit Scanned(bool trusted)
        : trust(trusted)
    {
    }
};

} // namespace

void TestMeetingWindowScanner::oneSightingPerApplicationInTheirOrder_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted") << true;
    QTest::newRow("not trusted") << false;
}

void TestMeetingWindowScanner::oneSightingPerApplicationInTheirOrder()
{
    QFETCH(bool, trusted);
    Scanned s(trusted);
    // The number is the process that ties a window below to its application. The order is
    // deliberately not by number, so that sorting would show up in the result.
    s.windows.applications = {
        {firefoxBundle, 30},
        {u"org.gnome.TextEditor"_s, 40},
        {zoomBundle, 10},
        {chromeBundle, 20},
    };
    // Process 10 has two call windows with others in between, while Chrome's only title is no
    // call.
    s.windows.windows = {
        {10, u"Zoom Meeting"_s},  {20, u"Inbox - Google Chrome"_s}, {30, u"Meet - x \u2014 Mozilla Firefox"_s},
        {40, u"Meeting notes"_s}, {10, u"Zoom Webinar"_s},
    };

    // Front to back without trust: Zoom's later window is in front.
    const QString zoomTitle = trusted ? u"Zoom Meeting"_s : u"Zoom Webinar"_s;
    // Firefox leads because it leads the application list. The editor is not watched despite its
    // title, Chrome has no match, and Zoom's two matching windows give a single sighting.
    QCOMPARE(s.scanner.sightings(), (QList<MeetingSighting> {
                                        {u"Google Meet"_s, firefoxBundle, u"Meet - x \u2014 Mozilla Firefox"_s},
                                        {u"Zoom"_s, zoomBundle, zoomTitle},
                                    }));
}

void TestMeetingWindowScanner::minimisedWindowsCountOnlyWithTrust_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QList<MeetingSighting>>("expected");
    QTest::newRow("trusted") << true << QList<MeetingSighting> {{u"Zoom"_s, zoomBundle, u"Zoom Meeting"_s}};
    QTest::newRow("not trusted") << false << QList<MeetingSighting> {};
}

void TestMeetingWindowScanner::minimisedWindowsCountOnlyWithTrust()
{
    QFETCH(bool, trusted);
    QFETCH(QList<MeetingSighting>, expected);
    Scanned s(trusted);
    s.windows.applications = {{zoomBundle, 10}};
    // The false marks a window that is not on screen. The visible one has a title that is no call,
    // so the result depends on the minimised window alone.
    s.windows.windows = {{10, u"Zoom Workplace"_s}, {10, u"Zoom Meeting"_s, false}};

    QCOMPARE(s.scanner.sightings(), expected);
}

void TestMeetingWindowScanner::untitledWindowsAreNoCall_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted") << true;
    QTest::newRow("not trusted") << false;
}

void TestMeetingWindowScanner::untitledWindowsAreNoCall()
{
    QFETCH(bool, trusted);
    Scanned s(trusted);
    // A rule that takes any titled window still needs a title.
    s.windows.applications = {{faceTimeBundle, 10}};
    s.windows.windows = {{10, QString()}, {10, QString()}};
    QCOMPARE(s.scanner.sightings(), QList<MeetingSighting> {});

    // Now one window has a title. The two untitled ones must be skipped rather than end the
    // search, and the same sighting has to come out in both scan orders.
    s.windows.windows.append({10, u"Anna Berg"_s});
    QCOMPARE(s.scanner.sightings(), (QList<MeetingSighting> {{u"FaceTime"_s, faceTimeBundle, u"Anna Berg"_s}}));
}

void TestMeetingWindowScanner::terminatedApplicationsAreNeitherScannedNorRunning()
{
    Scanned s(true);
    // The third value marks the process as ended. Its window is still in the list with a title
    // that matches, so only the flag can keep it out.
    s.windows.applications = {{zoomBundle, 10, true}, {chromeBundle, 20}};
    s.windows.windows = {{10, u"Zoom Meeting"_s}, {20, u"Meet - abc"_s}};

    QCOMPARE(s.scanner.sightings(), (QList<MeetingSighting> {{u"Google Meet"_s, chromeBundle, u"Meet - abc"_s}}));
    QVERIFY(!s.scanner.isRunning(zoomBundle));
    QVERIFY(s.scanner.isRunning(chromeBundle));

    // Another process of the same application still runs.
    s.windows.applications.append({zoomBundle, 11});
    // The ended entry for the same identifier still comes first in the list, so the search must go
    // on past it: process 10 is skipped, process 11 answers yes.
    QVERIFY(s.scanner.isRunning(zoomBundle));
}

void TestMeetingWindowScanner::isRunningComparesTheWholeIdentifier_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("running");
    QTest::newRow("the same") << zoomBundle << true;
    QTest::newRow("other case") << u"US.zoom.xos"_s << false;
    QTest::newRow("a prefix") << u"us.zoom"_s << false;
    // The list holds an application without an identifier, yet asking for an empty one must answer
    // no. A bare comparison of the two would say yes.
    QTest::newRow("empty") << QString() << false;
    // Running is not watching: any named application counts.
    QTest::newRow("not a meeting application") << u"org.gnome.TextEditor"_s << true;
}

void TestMeetingWindowScanner::isRunningComparesTheWholeIdentifier()
{
    QFETCH(QString, asked);
    QFETCH(bool, running);
    Scanned s(true);
    s.windows.applications = {{zoomBundle, 10}, {u"org.gnome.TextEditor"_s, 20}, {QString(), 30}};

    QCOMPARE(s.scanner.isRunning(asked), running);
}

void TestMeetingWindowScanner::stillVisibleIgnoresTheTitle_data()
{
    QTest::addColumn<QList<FakeApplicationWindows::Window>>("windows");
    QTest::addColumn<bool>("visible");
    QTest::newRow("same title") << QList<FakeApplicationWindows::Window> {{10, u"Zoom Meeting"_s}} << true;
    QTest::newRow("retitled, still a call")
        << QList<FakeApplicationWindows::Window> {{10, u"Zoom Meeting - Recording"_s}} << true;
    QTest::newRow("retitled, no longer a call") << QList<FakeApplicationWindows::Window> {{10, u"Zoom"_s}} << false;
    // Chrome's window gives the same service name, Zoom, but under Chrome's identifier. Both have
    // to agree for the old sighting to count as visible.
    QTest::newRow("only another application's call")
        << QList<FakeApplicationWindows::Window> {{10, u"Zoom"_s}, {20, u"Zoom Meeting"_s}} << false;
    QTest::newRow("closed") << QList<FakeApplicationWindows::Window> {} << false;
}

void TestMeetingWindowScanner::stillVisibleIgnoresTheTitle()
{
    QFETCH(QList<FakeApplicationWindows::Window>, windows);
    QFETCH(bool, visible);
    Scanned s(true);
    // A Zoom meeting in the browser is the same app in another application.
    s.windows.applications = {{zoomBundle, 10}, {chromeBundle, 20}};
    s.windows.windows = windows;

    // The sighting asked about keeps its first title in every row; only the windows differ. A
    // retitled call therefore passes as long as the new title still matches for the same
    // application.
    QCOMPARE(s.scanner.isStillVisible({u"Zoom"_s, zoomBundle, u"Zoom Meeting"_s}), visible);
}

void TestMeetingWindowScanner::noWatchedApplicationReadsNoWindow()
{
    for (const bool trusted : {true, false}) {
        Scanned s(trusted);
        // One application is not watched and the other has ended, so neither leaves a reason to
        // look at windows.
        s.windows.applications = {{u"org.gnome.TextEditor"_s, 40}, {zoomBundle, 10, true}};
        s.windows.windows = {{40, u"Meeting"_s}, {10, u"Zoom Meeting"_s}};
        QCOMPARE(s.scanner.sightings(), QList<MeetingSighting> {});
        // The empty result alone would not show this: the titles must not even be read. Filtering
        // has to come before the windows are fetched, with trust and without.
        QCOMPARE(s.windows.titleReads, 0);
    }
}

TAMSO_TEST_GUILESS_MAIN(TestMeetingWindowScanner)

#include "TestMeetingWindowScanner.moc"
