/*
 * Checks how a sign-in session opens its page with xdg-open and ends with a callback URL. A stub
 * made anew for each run is told how xdg-open shall end and records its arguments. start() reports
 * whether the page was opened, and only then is a session pending. After that deliverCallback()
 * completes it once if the URL's scheme matches, while cancel() or a newer start() ends it without
 * completion.
 */
#include "TestMain.h"
#include "XdgOpenStub.h"
#include "platform/linux/desktop/XdgOpenWebAuthSession.h"

#include <QTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Sessions in the browser through a recording "xdg-open" first on PATH.
class TestXdgOpenWebAuthSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensTheUrlAsGiven_data();
    void opensTheUrlAsGiven();
    void launchOutcome_data();
    void launchOutcome();
    void browserInTheForegroundCountsAsOpened();
    void callbackEndsThePendingSessionOnce_data();
    void callbackEndsThePendingSessionOnce();

private:
    std::unique_ptr<XdgOpenStub> m_xdgOpen;
};

namespace {

const QUrl signInPage(u"https://tamso.example.test/voice/connect"_s);
const QString scheme = u"dedezuvezi"_s;

} // namespace

void TestXdgOpenWebAuthSession::init()
{
    m_xdgOpen = std::make_unique<XdgOpenStub>();
    QVERIFY(m_xdgOpen->isValid());
}

// Ends the old stub before init() builds the next one. The assignment there alone would have both
// alive for a moment, as the new one is constructed first.
void TestXdgOpenWebAuthSession::cleanup()
{
    m_xdgOpen.reset();
}

void TestXdgOpenWebAuthSession::opensTheUrlAsGiven_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("argument");

    QTest::newRow("sign-in page") << signInPage << u"https://tamso.example.test/voice/connect"_s;
    QTest::newRow("query kept as it is") << QUrl(u"https://tamso.example.test/signup?next=/voice/connect"_s)
                                         << u"https://tamso.example.test/signup?next=/voice/connect"_s;
    // The blank becomes %20 and the letter its two UTF-8 bytes, %C3%A9. The %26 stays: encoded
    // again it would read %2526, decoded it would split the query at a new ampersand.
    QTest::newRow("blanks and non-ASCII encoded") << QUrl(u"https://tamso.example.test:8443/a b?x=\u00e9&y=a%26b"_s)
                                                  << u"https://tamso.example.test:8443/a%20b?x=%C3%A9&y=a%26b"_s;
}

void TestXdgOpenWebAuthSession::opensTheUrlAsGiven()
{
    QFETCH(QUrl, url);
    QFETCH(QString, argument);

    XdgOpenWebAuthSession browser;
    QVERIFY(browser.openInBrowser(url));
    QCOMPARE(m_xdgOpen->calls(), QStringList {argument});
}

void TestXdgOpenWebAuthSession::launchOutcome_data()
{
    QTest::addColumn<int>("exitCode"); // negative: killed by that signal
    QTest::addColumn<bool>("opened");

    QTest::newRow("handed on") << 0 << true;
    QTest::newRow("bad arguments") << 1 << false;
    QTest::newRow("no such file") << 2 << false;
    QTest::newRow("no opener on this desktop") << 3 << false;
    QTest::newRow("opener failed") << 4 << false;
    QTest::newRow("crashed") << -SIGSEGV << false;
}

void TestXdgOpenWebAuthSession::launchOutcome()
{
    QFETCH(int, exitCode);
    QFETCH(bool, opened);

    QVERIFY(m_xdgOpen->answer(exitCode));
    XdgOpenWebAuthSession browser;
    int completions = 0;
    QCOMPARE(browser.start(signInPage, scheme, [&](const WebAuthCompletion&) { ++completions; }), opened);
    QCOMPARE(browser.isPending(), opened);
    // One call for a failed launch too: it is not tried again. toString() will do for the
    // comparison, as this URL has nothing to encode.
    QCOMPARE(m_xdgOpen->calls(), QStringList {signInPage.toString()});

    // A session that never started takes no callback.
    browser.deliverCallback(QUrl(u"dedezuvezi://connected?code=c&email=e"_s));
    QCOMPARE(completions, opened ? 1 : 0);
}

void TestXdgOpenWebAuthSession::browserInTheForegroundCountsAsOpened()
{
    // Without a desktop to hand the page to, xdg-open runs the browser itself
    // and stays until it quits.
    QVERIFY(m_xdgOpen->answer(0, 1));
    XdgOpenWebAuthSession browser(100ms);
    QVERIFY(browser.start(signInPage, scheme, [](const WebAuthCompletion&) {}));
    // start() has already reported success while xdg-open still runs, so it had no exit code to
    // judge by.
    QCOMPARE(m_xdgOpen->endedRuns(), 0);
    // Left running, not killed: the browser ends when the user closes it.
    QTRY_COMPARE_WITH_TIMEOUT(m_xdgOpen->endedRuns(), 1, 10000);
}

void TestXdgOpenWebAuthSession::callbackEndsThePendingSessionOnce_data()
{
    QTest::addColumn<QStringList>("steps"); // "start", "cancel" or a URL to deliver
    QTest::addColumn<QList<QUrl>>("completions");

    // The two differ only in their code, which shows which delivery completed the session.
    const QString callback = u"dedezuvezi://connected?code=1"_s;
    const QString other = u"dedezuvezi://connected?code=2"_s;
    QTest::newRow("while pending") << QStringList {u"start"_s, callback} << QList {QUrl(callback)};
    // QUrl turns the scheme to lower case when it parses, hence the expected URL in small letters.
    QTest::newRow("scheme in capitals") << QStringList {u"start"_s, u"DEDEZUVEZI://connected?code=1"_s}
                                        << QList {QUrl(u"dedezuvezi://connected?code=1"_s)};
    QTest::newRow("while idle") << QStringList {callback} << QList<QUrl>();
    QTest::newRow("repeated") << QStringList {u"start"_s, callback, other} << QList {QUrl(callback)};
    QTest::newRow("after cancel") << QStringList {u"start"_s, u"cancel"_s, callback} << QList<QUrl>();
    // Neither foreign URL may use up the session, which still takes the third one. "zuvezi" is the
    // tail of the expected scheme, so comparing only the endings would let it through.
    QTest::newRow("other scheme left aside")
        << QStringList {u"start"_s, u"https://tamso.example.test/?code=3"_s, u"zuvezi://x?code=4"_s, callback}
        << QList {QUrl(callback)};
    QTest::newRow("no scheme left aside")
        << QStringList {u"start"_s, u"connected?code=5"_s, callback} << QList {QUrl(callback)};
    // The second start makes session 2 the newest. The callback with code=1 completes that one,
    // and code=2 then finds nothing pending, so one completion is left.
    QTest::newRow("a new session replaces the pending one")
        << QStringList {u"start"_s, u"start"_s, callback, other} << QList {QUrl(callback)};
}

void TestXdgOpenWebAuthSession::callbackEndsThePendingSessionOnce()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<QUrl>, completions);

    XdgOpenWebAuthSession browser;
    QList<QUrl> completed;
    // Counts the starts. Each callback holds its own number by value but this counter by
    // reference, so a replaced session 1 that still completed would compare 1 with 2 and fail.
    int session = 0;
    for (const QString& step : std::as_const(steps)) {
        if (step == u"start") {
            const int number = ++session;
            QVERIFY(browser.start(signInPage, scheme, [&, number](const WebAuthCompletion& completion) {
                QCOMPARE(completion.outcome, WebAuthCompletion::Outcome::Callback);
                // Only the newest session ever completes.
                QCOMPARE(number, session);
                completed << completion.callbackUrl;
            }));
        } else if (step == u"cancel") {
            browser.cancel();
        } else {
            browser.deliverCallback(QUrl(step));
        }
    }
    QCOMPARE(completed, completions);
    // A completion must also leave nothing pending. This is asked only of rows that expect one.
    QVERIFY(!browser.isPending() || completions.isEmpty());
}

TAMSO_TEST_GUILESS_MAIN(TestXdgOpenWebAuthSession)
#include "TestXdgOpenWebAuthSession.moc"
