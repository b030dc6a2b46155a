// Window-manager pings on a real X server, answered by hand by a window of another
// client: what has been answered stays answered, and a window's silence counts only
// while a ping of ours is out.
#include "PrivateXServer.h"
#include "TestMain.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11WindowPing.h"

#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace std::chrono_literals;

class TestX11WindowPing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void answeredPingsStayAnsweredAsMoreGoOut();
    void silenceCountsOnlyWhileAPingIsOut();

private:
    // The next ping the other client's window received, sent back as a toolkit answers it;
    // its number, 0 if none came.
    quint32 answerNextPing();
    // Until `number` is known as answered.
    bool heard(quint32 number);

    PrivateXServer m_server;
    std::unique_ptr<X11Display> m_display;
    VirtualClock m_clock;
    std::unique_ptr<X11WindowPing> m_ping;
    Display* m_client = nullptr;
    Window m_window = 0;
};

void TestX11WindowPing::initTestCase()
{
    QVERIFY(m_server.start());
    m_display = X11Display::open(m_server.name());
    QVERIFY(m_display);
    m_client = XOpenDisplay(m_server.name().constData());
    QVERIFY(m_client);
    m_window = XCreateSimpleWindow(m_client, DefaultRootWindow(m_client), 0, 0, 100, 100, 0, 0, 0);
    Atom ping = XInternAtom(m_client, "_NET_WM_PING", False);
    XSetWMProtocols(m_client, m_window, &ping, 1);
    XSync(m_client, False);
}

void TestX11WindowPing::cleanupTestCase()
{
    m_ping.reset();
    if (m_client) {
        XCloseDisplay(m_client);
    }
}

void TestX11WindowPing::init()
{
    // Pings a failed row left unanswered are not this row's.
    XSync(m_client, False);
    while (XPending(m_client)) {
        XEvent stale {};
        XNextEvent(m_client, &stale);
    }
    m_ping = std::make_unique<X11WindowPing>(m_display.get(), m_clock);
}

quint32 TestX11WindowPing::answerNextPing()
{
    for (int wait = 0; wait < 500 && !XPending(m_client); ++wait) {
        QTest::qWait(10);
    }
    if (!XPending(m_client)) {
        return 0;
    }
    XEvent event {};
    XNextEvent(m_client, &event);
    if (event.type != ClientMessage) {
        return 0;
    }
    event.xclient.window = DefaultRootWindow(m_client);
    XSendEvent(m_client, DefaultRootWindow(m_client), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XSync(m_client, False);
    return quint32(event.xclient.data.l[1]);
}

bool TestX11WindowPing::heard(quint32 number)
{
    return QTest::qWaitFor([&] {
        m_ping->readAnswers();
        return m_ping->isAnswered(m_window, number);
    });
}

// A typing run lends a key level again only once the ping sent after its last press
// is answered: a ping answered before a new round began must not count as out again.
void TestX11WindowPing::answeredPingsStayAnsweredAsMoreGoOut()
{
    const std::optional<quint32> first = m_ping->send(m_window);
    QVERIFY(first);
    QCOMPARE(answerNextPing(), *first);
    QVERIFY(heard(*first));

    // Every ping is answered; a new round begins.
    const std::optional<quint32> second = m_ping->send(m_window);
    const std::optional<quint32> third = m_ping->send(m_window);
    QVERIFY(second && third && *first < *second && *second < *third);
    QVERIFY(m_ping->isAnswered(m_window, *first));
    QVERIFY(!m_ping->isAnswered(m_window, *second));
    QCOMPARE(answerNextPing(), *second);
    QVERIFY(heard(*second));
    QVERIFY(m_ping->isAnswered(m_window, *first));
    QVERIFY(!m_ping->isAnswered(m_window, *third));
    QCOMPARE(answerNextPing(), *third);
    QVERIFY(heard(*third));

    // And once more, with the window's earlier answers all in.
    const std::optional<quint32> fourth = m_ping->send(m_window);
    QVERIFY(fourth);
    for (const quint32 answered : {*first, *second, *third}) {
        QVERIFY2(m_ping->isAnswered(m_window, answered), qPrintable(QString::number(answered)));
    }
    QVERIFY(!m_ping->isAnswered(m_window, *fourth));
    QCOMPARE(answerNextPing(), *fourth);
    QVERIFY(heard(*fourth));
}

// A target is taken for hung once its silence passes a limit: it must count from its
// last answer, or from the first ping after that, never across a time nothing was out.
void TestX11WindowPing::silenceCountsOnlyWhileAPingIsOut()
{
    const std::optional<quint32> first = m_ping->send(m_window);
    QVERIFY(first);
    m_clock.advance(2s);
    QCOMPARE(m_ping->silence(m_window), 2s);
    QCOMPARE(answerNextPing(), *first);
    QVERIFY(heard(*first));
    QCOMPARE(m_ping->silence(m_window), 0s);

    m_clock.advance(3s); // nothing out
    QCOMPARE(m_ping->silence(m_window), 0s);
    const std::optional<quint32> second = m_ping->send(m_window);
    m_clock.advance(1s);
    QCOMPARE(m_ping->silence(m_window), 1s);
    const std::optional<quint32> third = m_ping->send(m_window);
    QVERIFY(second && third);
    m_clock.advance(1s);
    QCOMPARE(m_ping->silence(m_window), 2s); // counted from the first ping out, not the latest
    QCOMPARE(answerNextPing(), *second);
    QVERIFY(heard(*second));
    QCOMPARE(m_ping->silence(m_window), 0s); // the third is out, but an answer just came
    m_clock.advance(500ms);
    QCOMPARE(m_ping->silence(m_window), 500ms);
    QCOMPARE(answerNextPing(), *third);
    QVERIFY(heard(*third));
    m_clock.advance(10s);
    QCOMPARE(m_ping->silence(m_window), 0s);
}

TAMSO_TEST_GUILESS_MAIN(TestX11WindowPing)
#include "TestX11WindowPing.moc"
