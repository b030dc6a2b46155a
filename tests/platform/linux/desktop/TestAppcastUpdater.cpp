/*
 * Runs the updater against a loopback HTTPS server and checks that every check ends in one
 * outcome. A test sets the server's answer, builds an updater through updater(), attaches Outcomes
 * and then starts a check, in that order, so that no signal is missed. Time limits run on a
 * virtual clock that the test moves by hand, while the network runs in real time. Pages the
 * updater wants to open land in m_opened instead of a browser. Server and network manager are made
 * anew for each test; the clock is shared by all of them.
 */
#include "LoopbackHttpsServer.h"
#include "LoopbackTls.h"
#include "TestMain.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/AppcastUpdater.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The items go in as raw XML after the channel's own link, so a test can pass none, several or
// malformed ones.
QByteArray appcast(const QByteArray& items, const QByteArray& channelLink = "https://example.com/rorev")
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Tamso Rorev</title>
    <link>)"
           + channelLink + "</link>\n" + items + "\n  </channel>\n</rss>\n";
}

// The version is inserted unchecked, which lets rows publish unusable ones such as an empty
// string. It also shapes the link: 2.4 gives a page ending in releases/2.4, which the interactive
// test expects to see opened.
QByteArray item(const QByteArray& version, const QByteArray& more = {})
{
    return "<item><title>Tamso Rorev " + version + "</title><link>https://example.com/rorev/releases/" + version
           + "</link><sparkle:version>" + version + "</sparkle:version>" + more + "</item>";
}

// Every outcome signal of one updater, in the order they came: "found 2.4",
// "latest 2.4", "newer 2.3", "abort 1002".
class Outcomes
{
public:
    explicit Outcomes(SoftwareUpdater& updater)
    {
        QObject::connect(&updater, &SoftwareUpdater::didFindValidUpdate, &m_context,
                         [this](const QString& version) { m_seen.append(u"found "_s + version); });
        QObject::connect(&updater, &SoftwareUpdater::didNotFindUpdate, &m_context, [this](const UpdateNotFound& why) {
            // Any reason other than OnLatestVersion is written as newer, meaning that the running
            // version is ahead of the feed.
            const QString kind = why.reason == UpdateNotFound::OnLatestVersion ? u"latest"_s : u"newer"_s;
            // With no published version the text would be "latest" and a trailing space; trimming
            // gives the plain "latest" that the rows for empty feeds expect.
            m_seen.append((kind + u' ' + why.latestDisplayVersion).trimmed());
        });
        QObject::connect(&updater, &SoftwareUpdater::didAbortWithError, &m_context,
                         [this](int code) { m_seen.append(u"abort %1"_s.arg(code)); });
    }

    const QStringList& seen() const { return m_seen; }

    // The one outcome of a check, once it came; fails when a second one follows.
    bool waitForOne()
    {
        // Ten seconds of real time, independent of the virtual clock, so a check that never
        // reports fails the test instead of hanging it.
        if (!QTest::qWaitFor([this] { return !m_seen.isEmpty(); }, 10000))
            return false;
        // A second report would come from the same round of events.
        QTest::qWait(10);
        // Two outcomes give false as well as none; callers print seen() to show which it was.
        return m_seen.size() == 1;
    }

private:
    // Receiver of the connections, so they end with this object and the lambdas cannot run on a
    // destroyed Outcomes.
    QObject m_context;
    QStringList m_seen;
};

} // namespace

class TestAppcastUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outcome_data();
    void outcome();
    void httpFailure_data();
    void httpFailure();
    void oneCheckAtATime();
    void timeOut();
    void refusedConnection();
    void untrustedCertificate();
    void feedMustBeHttps_data();
    void feedMustBeHttps();
    void interactiveCheckOpensTheReleasePage_data();
    void interactiveCheckOpensTheReleasePage();
    void droppedWhileChecking();

private:
    std::unique_ptr<AppcastUpdater> updater(const QString& runningVersion, QUrl feed = {});

    std::unique_ptr<LoopbackHttpsServer> m_server;
    std::unique_ptr<TrustingNetworkAccessManager> m_network;
    // Not reset between tests, so a timer left behind by one would still be pending in the next;
    // several tests therefore end by checking that none is.
    VirtualClock m_clock;
    QList<QUrl> m_opened;
};

void TestAppcastUpdater::initTestCase()
{
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));
}

void TestAppcastUpdater::cleanup()
{
    // The server's connections and the manager's threads go now, while the
    // event loop can still finish them; at exit they would be left behind.
    m_server.reset();
    m_network.reset();
    // Objects given to deleteLater() normally wait for the event loop to come round; this deletes
    // them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestAppcastUpdater::init()
{
    m_server = std::make_unique<LoopbackHttpsServer>();
    QVERIFY2(m_server->listen(), qPrintable(m_server->error()));
    // Given the test authority, so the loopback server's certificate is accepted.
    // untrustedCertificate() shows the same server being refused by a plain manager.
    m_network = std::make_unique<TrustingNetworkAccessManager>(QList {LoopbackTls::shared()->authority});
    m_opened.clear();
}

std::unique_ptr<AppcastUpdater> TestAppcastUpdater::updater(const QString& runningVersion, QUrl feed)
{
    // No feed given means the loopback server, whose address is known only once init() has made it
    // listen. The odd URLs of feedMustBeHttps() are not empty, so they reach the updater
    // unchanged.
    if (feed.isEmpty())
        feed = m_server->url(u"/rorev/appcast.xml"_s);
    return std::make_unique<AppcastUpdater>(feed, runningVersion, *m_network, m_clock, [this](const QUrl& page) {
        m_opened.append(page);
        return true;
    });
}

void TestAppcastUpdater::outcome_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("newer release") << u"2.3"_s << appcast(item("2.4")) << u"found 2.4"_s;
    QTest::newRow("same release") << u"2.4"_s << appcast(item("2.4")) << u"latest 2.4"_s;
    // A missing part counts as zero, so 2.4.0 and 2.4 are equal. The version reported is the
    // feed's, not the running one.
    QTest::newRow("same release, trailing zero") << u"2.4.0"_s << appcast(item("2.4")) << u"latest 2.4"_s;
    QTest::newRow("development build") << u"2.4"_s << appcast(item("2.3")) << u"newer 2.3"_s;
    // Numbers, not text: 2.10 comes after 2.9.
    QTest::newRow("2.10 after 2.9") << u"2.9"_s << appcast(item("2.10")) << u"found 2.10"_s;
    QTest::newRow("2.9 before 2.10") << u"2.10"_s << appcast(item("2.9")) << u"newer 2.9"_s;
    QTest::newRow("patch release") << u"2.4"_s << appcast(item("2.4.1")) << u"found 2.4.1"_s;
    // The newest sits in the middle, so taking the first or the last item would fail.
    QTest::newRow("newest of several, in any order")
        << u"2.3"_s << appcast(item("2.4") + item("3.0") + item("2.5")) << u"found 3.0"_s;
    // The long version decides the comparison, the short one is what gets reported: 2.4.0 is newer
    // than 2.3 and shows as 2.4.
    QTest::newRow("display version") << u"2.3"_s
                                     << appcast(item("2.4.0",
                                                     "<sparkle:shortVersionString>2.4</sparkle:shortVersionString>"))
                                     << u"found 2.4"_s;
    // The same two versions, given as attributes of the enclosure and not as elements of the item.
    QTest::newRow("versions on the enclosure")
        << u"2.3"_s
        << appcast("<item><enclosure url=\"https://example.com/rorev-2.4.deb\" sparkle:version=\"2.4.0\" "
                   "sparkle:shortVersionString=\"2.4\" length=\"1\" type=\"application/octet-stream\"/></item>")
        << u"found 2.4"_s;
    // Reading 3.x as 3 would make it the newest; the whole item has to be dropped for 2.4 to win.
    QTest::newRow("items without a usable version are left out")
        << u"2.3"_s << appcast(item("beta") + item("2.4") + item("") + item("3.x") + item("-5")) << u"found 2.4"_s;
    // A well-formed feed without releases is no error: the running version counts as the latest,
    // and no version is named.
    QTest::newRow("nothing published") << u"2.3"_s << appcast("") << u"latest"_s;
    QTest::newRow("no usable version published") << u"2.3"_s << appcast(item("next")) << u"latest"_s;
    QTest::newRow("not XML") << u"2.3"_s << QByteArray("{\"version\": \"2.4\"}") << u"abort 1000"_s;
    QTest::newRow("not RSS") << u"2.3"_s << QByteArray("<html><body>Moved</body></html>") << u"abort 1000"_s;
    QTest::newRow("RSS without a channel") << u"2.3"_s << QByteArray("<rss version=\"2.0\"></rss>") << u"abort 1000"_s;
    // The feed ends in 21 characters after the last item: a line break, the indented channel end
    // tag, a break, the rss end tag and a break. Cutting 20 leaves the 2.4 item whole but both end
    // tags missing, and the feed must be rejected even though a newer release could be read from
    // it.
    QTest::newRow("cut short") << u"2.3"_s << appcast(item("2.4")).chopped(20) << u"abort 1000"_s;
    // The feed is fetched as usual, since outcome() expects one request in this row too; the check
    // fails because there is nothing to compare 2.4 with.
    QTest::newRow("running version unknown") << u"dev"_s << appcast(item("2.4")) << u"abort 1005"_s;
}

void TestAppcastUpdater::outcome()
{
    QFETCH(QString, running);
    QFETCH(QByteArray, feed);
    QFETCH(QString, expected);

    m_server->setAnswer({200, feed, "application/rss+xml"});
    const auto checker = updater(running);
    Outcomes outcomes(*checker);
    QVERIFY(checker->canCheckForUpdates());
    checker->checkForUpdateInformation();
    // Busy from the moment the call returns, before any answer can have been handled; free again
    // once the outcome is out.
    QVERIFY(!checker->canCheckForUpdates());

    QVERIFY2(outcomes.waitForOne(), qPrintable(outcomes.seen().join(u", ")));
    QCOMPARE(outcomes.seen().first(), expected);
    QVERIFY(checker->canCheckForUpdates());
    // A background check opens no page, not even in the rows that find a newer release.
    QCOMPARE(m_opened, QList<QUrl>());

    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().method, "GET");
    QCOMPARE(m_server->requests().first().path, u"/rorev/appcast.xml"_s);
}

void TestAppcastUpdater::httpFailure_data()
{
    QTest::addColumn<int>("status");

    QTest::newRow("not found") << 404;
    QTest::newRow("server error") << 500;
    QTest::newRow("unavailable") << 503;
}

void TestAppcastUpdater::httpFailure()
{
    QFETCH(int, status);

    // The body offers a newer release, so an updater that ignored the status would report 9.0 as
    // found.
    m_server->setAnswer({status, appcast(item("9.0")), "application/rss+xml"});
    const auto checker = updater(u"2.3"_s);
    Outcomes outcomes(*checker);
    checker->checkForUpdateInformation();
    QVERIFY2(outcomes.waitForOne(), qPrintable(outcomes.seen().join(u", ")));
    QCOMPARE(outcomes.seen().first(), u"abort %1"_s.arg(AppcastUpdater::FeedUnavailable));
}

void TestAppcastUpdater::oneCheckAtATime()
{
    m_server->setAnswer({200, appcast(item("2.4")), "application/rss+xml"});
    const auto checker = updater(u"2.3"_s);
    Outcomes outcomes(*checker);
    checker->checkForUpdateInformation();
    checker->checkForUpdateInformation();
    // Three calls while one check runs must lead to one request and one outcome.
    checker->checkForUpdates();
    QVERIFY2(outcomes.waitForOne(), qPrintable(outcomes.seen().join(u", ")));
    QCOMPARE(m_server->requests().size(), 1);
    // The interactive check asked for while busy was not taken up.
    QCOMPARE(m_opened, QList<QUrl>());

    // With the first check finished, the next one is accepted and fetches the feed again.
    checker->checkForUpdateInformation();
    QTRY_COMPARE(outcomes.seen().size(), 2);
    QCOMPARE(m_server->requests().size(), 2);
}

void TestAppcastUpdater::timeOut()
{
    // Takes the connection and never answers, not even the TLS handshake.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const auto checker = updater(u"2.3"_s, QUrl(u"https://127.0.0.1:%1/appcast.xml"_s.arg(silent.serverPort())));
    Outcomes outcomes(*checker);
    checker->checkForUpdateInformation();
    // Makes sure the check is really under way before the clock is moved.
    QVERIFY(silent.waitForNewConnection(10000));

    // One millisecond short of the limit nothing may be reported. The short real wait gives a
    // premature abort the chance to show up.
    m_clock.advance(AppcastUpdater::defaultTimeout - 1ms);
    QTest::qWait(20);
    QCOMPARE(outcomes.seen(), QStringList());
    QVERIFY(!checker->canCheckForUpdates());

    m_clock.advance(1ms);
    QVERIFY2(outcomes.waitForOne(), qPrintable(outcomes.seen().join(u", ")));
    QCOMPARE(outcomes.seen().first(), u"abort %1"_s.arg(AppcastUpdater::FeedTimedOut));
    QVERIFY(checker->canCheckForUpdates());
    // The timer that ended the check must not stay on the clock.
    QCOMPARE(m_clock.pendingCount(), 0);
}

void TestAppcastUpdater::refusedConnection()
{
    // A port that was just free: nothing listens there.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Read before close(), since a server that no longer listens reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();

    const auto checker = updater(u"2.3"_s, QUrl(u"https://127.0.0.1:%1/appcast.xml"_s.arg(port)));
    Outcomes outcomes(*checker);
    checker->checkForUpdateInformation();
    QVERIFY2(outcomes.waitForOne(), qPrintable(outcomes.seen().join(u", ")));
    QCOMPARE(outcomes.seen().first(), u"abort %1"_s.arg(AppcastUpdater::FeedUnavailable));
    // A check that fails early has to cancel its time limit, or the timer would fire later for a
    // check long over.
    QCOMPARE(m_clock.pendingCount(), 0);
}

void TestAppcastUpdater::untrustedCertificate()
{
    m_server->setAnswer({200, appcast(item("2.4")), "application/rss+xml"});
    QNetworkAccessManager plain;
    // No page opener is passed; a background check has no use for one.
    AppcastUpdater checker(m_server->url(u"/appcast.xml"_s), u"2.3"_s, plain, m_clock, {});
    Outcomes outcomes(checker);
    checker.checkForUpdateInformation();
    QVERIFY2(outcomes.waitForOne(), qPrintable(outcomes.seen().join(u", ")));
    QCOMPARE(outcomes.seen().first(), u"abort %1"_s.arg(AppcastUpdater::FeedUnavailable));
    // The TLS handshake fails before any HTTP is sent, so the server sees no request, and the
    // outcome is the same as for a feed that cannot be reached.
    QCOMPARE(m_server->requests().size(), 0);
}

void TestAppcastUpdater::feedMustBeHttps_data()
{
    QTest::addColumn<QUrl>("feed");

    // Two rows have the wrong scheme, one has https but no host, and the relative URL has neither.
    QTest::newRow("http") << QUrl(u"http://127.0.0.1:9/appcast.xml"_s);
    QTest::newRow("file") << QUrl(u"file:///tmp/appcast.xml"_s);
    QTest::newRow("no host") << QUrl(u"https:///appcast.xml"_s);
    QTest::newRow("relative") << QUrl(u"appcast.xml"_s);
}

void TestAppcastUpdater::feedMustBeHttps()
{
    QFETCH(QUrl, feed);

    const auto checker = updater(u"2.3"_s, feed);
    Outcomes outcomes(*checker);
    // An interactive check is the stricter case here: it may open pages, yet a refused feed must
    // lead to none.
    checker->checkForUpdates();
    QVERIFY2(outcomes.waitForOne(), qPrintable(outcomes.seen().join(u", ")));
    QCOMPARE(outcomes.seen().first(), u"abort %1"_s.arg(AppcastUpdater::FeedNotSecure));
    QVERIFY(checker->canCheckForUpdates());
    QCOMPARE(m_opened, QList<QUrl>());
}

void TestAppcastUpdater::interactiveCheckOpensTheReleasePage_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QUrl>("opened"); // empty for none

    // Each item links to its own page, so this also shows that the link comes from the newest item
    // and not from the first.
    QTest::newRow("the release's page") << appcast(item("2.3") + item("2.4")) << u"found 2.4"_s
                                        << QUrl(u"https://example.com/rorev/releases/2.4"_s);
    QTest::newRow("the channel's page when the release has none")
        << appcast("<item><sparkle:version>2.4</sparkle:version></item>") << u"found 2.4"_s
        << QUrl(u"https://example.com/rorev"_s);
    // Both candidates are unusable, a file link on the release and a script link on the channel,
    // so the fallback must be checked like the first choice. The release is still reported as
    // found.
    QTest::newRow("only web pages are opened") << appcast(
        "<item><link>file:///etc/passwd</link><sparkle:version>2.4</sparkle:version></item>", "javascript:alert(1)")
                                               << u"found 2.4"_s << QUrl();
    QTest::newRow("nothing newer") << appcast(item("2.3")) << u"latest 2.3"_s << QUrl();
}

void TestAppcastUpdater::interactiveCheckOpensTheReleasePage()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, expected);
    QFETCH(QUrl, opened);

    m_server->setAnswer({200, feed, "application/rss+xml"});
    const auto checker = updater(u"2.3"_s);
    Outcomes outcomes(*checker);
    checker->checkForUpdates();
    QVERIFY2(outcomes.waitForOne(), qPrintable(outcomes.seen().join(u", ")));
    QCOMPARE(outcomes.seen().first(), expected);
    QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl> {opened});

    // A background check afterwards opens nothing.
    m_opened.clear();
    // The server keeps giving the same answer, so the release is found again and only the kind of
    // check differs.
    checker->checkForUpdateInformation();
    QTRY_COMPARE(outcomes.seen().size(), 2);
    QCOMPARE(m_opened, QList<QUrl>());
}

void TestAppcastUpdater::droppedWhileChecking()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    auto checker = updater(u"2.3"_s, QUrl(u"https://127.0.0.1:%1/appcast.xml"_s.arg(silent.serverPort())));
    Outcomes outcomes(*checker);
    checker->checkForUpdateInformation();
    QVERIFY(silent.waitForNewConnection(10000));
    // Destroys the updater in the middle of a check, with the connection open and the time limit
    // running.
    checker.reset();
    // The clock outlives the updater, so a timer left on it would call into a destroyed object at
    // the next advance.
    QCOMPARE(m_clock.pendingCount(), 0);
    // Gives the abandoned request time to finish; its end must not surface as an outcome.
    QTest::qWait(50);
    QCOMPARE(outcomes.seen(), QStringList());
}

TAMSO_TEST_GUILESS_MAIN(TestAppcastUpdater)
#include "TestAppcastUpdater.moc"
