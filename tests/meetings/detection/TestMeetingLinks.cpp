/*
 * Runs a table of texts through MeetingLinks::service and compares the meeting service it names,
 * or none, with the expected one. Each row is a self-contained call, so rows can be added or
 * reordered freely.
 */
#include "TestMain.h"
#include "meetings/detection/MeetingLinks.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestMeetingLinks : public QObject
{
    Q_OBJECT

private slots:
    void service_data();
    void service();
};

void TestMeetingLinks::service_data()
{
    QTest::addColumn<QString>("text");
    // Empty for none.
    QTest::addColumn<QString>("service");

    QTest::newRow("Google Meet") << u"https://meet.google.com/abc-defg-hij"_s << u"Google Meet"_s;
    QTest::newRow("Zoom, a subdomain") << u"Join: https://us02web.zoom.us/j/123"_s << u"Zoom"_s;
    QTest::newRow("Teams, business") << u"https://teams.microsoft.com/l/meetup-join/x"_s << u"Teams"_s;
    QTest::newRow("Teams, consumer") << u"https://teams.live.com/meet/9"_s << u"Teams"_s;
    // Without a scheme: the bare host is enough.
    QTest::newRow("Whereby") << u"whereby.com/team"_s << u"Whereby"_s;
    QTest::newRow("Webex") << u"https://acme.webex.com/meet/ana"_s << u"Webex"_s;
    QTest::newRow("FaceTime") << u"https://facetime.apple.com/join#v=1"_s << u"FaceTime"_s;
    QTest::newRow("Jitsi") << u"https://meet.jit.si/standup"_s << u"Jitsi"_s;
    QTest::newRow("GoToMeeting") << u"https://global.gotomeeting.com/join/1"_s << u"GoToMeeting"_s;
    QTest::newRow("case ignored") << u"HTTPS://MEET.GOOGLE.COM/X"_s << u"Google Meet"_s;
    // As the whole text lower-cased reads them.
    QTest::newRow("capital I with a dot, ending a host") << u"meet.jit.s\u0130/x"_s << u"Jitsi"_s;
    // Lower-casing turns U+0130 into i followed by the combining dot U+0307. In the row above the
    // mark lands after "meet.jit.si", which stays whole; here it splits "jit".
    QTest::newRow("capital I with a dot, inside a host") << u"meet.j\u0130t.si/x"_s << QString();
    // Accented letters are not folded to plain ones.
    QTest::newRow("letters outside ASCII") << u"zo\u00f6m.us m\u00e9et.google.com"_s << QString();
    // Zoom's link comes first in the text, yet Google Meet is expected, so position does not
    // decide.
    QTest::newRow("the row order beats the text order")
        << u"Dial in: https://zoom.us/j/1\nor https://meet.google.com/x"_s << u"Google Meet"_s;
    QTest::newRow("no link") << u"Room 4, second floor"_s << QString();
    QTest::newRow("a service's name is no link") << u"Zoom call with Google Meet backup"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestMeetingLinks::service()
{
    QFETCH(QString, text);
    QFETCH(QString, service);
    // An empty column means nullopt, so an optional holding an empty string would fail.
    QCOMPARE(MeetingLinks::service(text), service.isEmpty() ? std::nullopt : std::optional<QString>(service));
}

TAMSO_TEST_GUILESS_MAIN(TestMeetingLinks)

#include "TestMeetingLinks.moc"
