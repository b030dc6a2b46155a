// Key names under real X keymaps: each case loads a layout with setxkbmap into an Xvfb
// of the test's own (the shared test desktop keeps its keymap) and asks what keys type.
#include "PrivateXServer.h"
#include "TestMain.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/XkbKeyboardLayout.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <X11/XKBlib.h>

using namespace Qt::StringLiterals;

// Asks one XkbKeyboardLayout, on one connection, what Mac key codes type while other clients
// change the keymap of a private server. The keymap lives in that server and outlasts a test, so
// each test starts by loading the layouts it needs through setLayouts(). Changes come back as X
// notices: a round trip on our connection or a turn of the event loop reads them. Qt Test runs the
// slots in the order declared, and the last one kills the server, so a new test that needs the
// server belongs above it.
class TestXkbKeyboardLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void characters_data();
    void characters();
    void followsTheActiveGroup();
    void announcesNewLayoutsOnce();
    void keepsNamesWhenTheServerIsGone();

private:
    // Loads the layouts into the server and lets our connection read the notices.
    void setLayouts(const QString& layouts);

    // Members are destroyed from the last to the first: the layout goes before the connection it
    // was built on, and the connection before its server.
    PrivateXServer m_server;
    std::unique_ptr<X11Display> m_display;
    std::unique_ptr<XkbKeyboardLayout> m_layout;
};

void TestXkbKeyboardLayout::initTestCase()
{
    QVERIFY(m_server.start());
    m_display = X11Display::open(m_server.name());
    QVERIFY(m_display);
    m_layout = std::make_unique<XkbKeyboardLayout>(*m_display);
}

void TestXkbKeyboardLayout::setLayouts(const QString& layouts)
{
    QProcess setxkbmap;
    setxkbmap.start(u"setxkbmap"_s, {u"-display"_s, QString::fromLatin1(m_server.name()), u"-layout"_s, layouts});
    // This also fails when setxkbmap could not be started at all, so a machine without the tool
    // ends here and not at the exit code.
    QVERIFY2(setxkbmap.waitForFinished(20000), "setxkbmap did not finish");
    QVERIFY2(setxkbmap.exitStatus() == QProcess::NormalExit && setxkbmap.exitCode() == 0,
             setxkbmap.readAllStandardError().constData());
    // The server sent its notices before answering setxkbmap; one round trip of ours
    // reads them.
    m_display->sync();
}

void TestXkbKeyboardLayout::characters_data()
{
    QTest::addColumn<QString>("layouts");
    // A Mac key code names a place on the keyboard, not a letter: code 6 types z under us and y
    // under de.
    QTest::addColumn<quint16>("macKeyCode");
    QTest::addColumn<QString>("character");

    QTest::newRow("us A") << u"us"_s << quint16(0) << u"a"_s;
    QTest::newRow("us Z") << u"us"_s << quint16(6) << u"z"_s;
    QTest::newRow("us grave") << u"us"_s << quint16(50) << u"`"_s;
    QTest::newRow("de Y on the Z key") << u"de"_s << quint16(6) << u"y"_s;
    QTest::newRow("de dead circumflex") << u"de"_s << quint16(50) << u"^"_s;
    QTest::newRow("de dead acute") << u"de"_s << quint16(24) << u"´"_s;
    QTest::newRow("de sharp s") << u"de"_s << quint16(27) << u"ß"_s;
    QTest::newRow("fr Q on the A key") << u"fr"_s << quint16(0) << u"q"_s;
    QTest::newRow("ru") << u"ru"_s << quint16(0) << u"ф"_s;
    QTest::newRow("keypad digit") << u"us"_s << quint16(83) << u"1"_s;
    QTest::newRow("keypad operator") << u"us"_s << quint16(69) << u"+"_s;
    // An empty string stands for a key that types nothing; QString compares null and empty as
    // equal, so either answer passes.
    QTest::newRow("return types no character") << u"us"_s << quint16(36) << QString();
    QTest::newRow("tab types no character") << u"us"_s << quint16(48) << QString();
    QTest::newRow("F1") << u"us"_s << quint16(122) << QString();
    QTest::newRow("help") << u"us"_s << quint16(114) << QString();
    QTest::newRow("fn has no X key") << u"us"_s << quint16(63) << QString();
    QTest::newRow("unassigned code") << u"us"_s << quint16(52) << QString();
}

void TestXkbKeyboardLayout::characters()
{
    QFETCH(QString, layouts);
    QFETCH(quint16, macKeyCode);
    QFETCH(QString, character);
    setLayouts(layouts);
    QCOMPARE(m_layout->character(macKeyCode), character);
}

void TestXkbKeyboardLayout::followsTheActiveGroup()
{
    setLayouts(u"us,de"_s);
    QCOMPARE(m_layout->character(6), u"z"_s);

    // A layout switcher is another client.
    const auto switcher = X11Display::open(m_server.name());
    QVERIFY(switcher);
    QSignalSpy changed(m_layout.get(), &KeyboardLayout::changed);

    // Groups count from 0 in the order loaded, so with "us,de" group 1 is de.
    XkbLockGroup(switcher->handle(), XkbUseCoreKbd, 1);
    // Xlib only queues the lock request; this round trip sends it, and without it the wait below
    // could run out.
    QVERIFY(!switcher->sync());
    QVERIFY(changed.wait(5000));
    QCOMPARE(m_layout->character(6), u"y"_s);
    QCOMPARE(m_layout->character(50), u"^"_s);

    XkbLockGroup(switcher->handle(), XkbUseCoreKbd, 0);
    QVERIFY(!switcher->sync());
    QVERIFY(changed.wait(5000));
    QCOMPARE(m_layout->character(6), u"z"_s);
}

void TestXkbKeyboardLayout::announcesNewLayoutsOnce()
{
    setLayouts(u"us"_s);
    // Lets a notice still due from loading us go by before the spy listens, or it would be counted
    // as de's.
    QCoreApplication::processEvents();
    QSignalSpy changed(m_layout.get(), &KeyboardLayout::changed);

    setLayouts(u"de"_s);
    QTRY_COMPARE(changed.size(), 1);
    // One more turn of the event loop gives a second announcement of the same load the chance to
    // show itself.
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_layout->character(6), u"y"_s);
}

void TestXkbKeyboardLayout::keepsNamesWhenTheServerIsGone()
{
    setLayouts(u"de"_s);
    QCOMPARE(m_layout->character(6), u"y"_s);

    m_server.kill();
    // The connection learns of the server's death only by using it. After that the name can come
    // only from what our side has kept.
    m_display->sync();
    QVERIFY(m_display->isLost());
    QCOMPARE(m_layout->character(6), u"y"_s);
}

TAMSO_TEST_GUILESS_MAIN(TestXkbKeyboardLayout)
#include "TestXkbKeyboardLayout.moc"
