// Checks that scripts/test-env gives the X11 tests a working Xvfb display.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

class TestEnvironmentX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void platformIsXcb();
    void screenIsTheConfiguredOne();
    void windowMapsAndItsPixelsReachTheServer();
};

void TestEnvironmentX11::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("DISPLAY is not set: run this test inside scripts/test-env");
}

void TestEnvironmentX11::platformIsXcb()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

void TestEnvironmentX11::screenIsTheConfiguredOne()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // 1920 × 1080 unless TAMSO_TEST_SCREEN asked for another size.
    QSize configured(1920, 1080);
    if (const QStringList asked = qEnvironmentVariable("TAMSO_TEST_SCREEN").split(u'x'); asked.size() == 2)
        configured = QSize(asked.at(0).toInt(), asked.at(1).toInt());
    QCOMPARE(screen->geometry().size(), configured);
    QCOMPARE(screen->depth(), 24);
}

void TestEnvironmentX11::windowMapsAndItsPixelsReachTheServer()
{
    // A colour no default theme paints, so a match proves our own painting came back.
    const QColor fill(0x12, 0xa4, 0x5b);
    QWidget window;
    window.setWindowTitle(u"Tamso environment check"_s);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, fill);
    window.setPalette(palette);
    window.setGeometry(100, 100, 240, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.winId() != 0);

    // Read the window back from the X server rather than from Qt's backing store.
    QScreen* screen = window.screen();
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(screen->grabWindow(window.winId()).toImage().pixelColor(120, 60), fill, 5000);
}

int main(int argc, char** argv)
{
    // Without a display the xcb platform aborts inside QApplication's constructor; start offscreen
    // instead so initTestCase can fail with a message that says what is wrong.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnvironmentX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestEnvironmentX11.moc"
