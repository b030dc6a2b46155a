// Without an X display (a Wayland-only session) or once the X server is gone, the
// app is not trusted to type: inserts fail with the Accessibility text, before
// anything is touched, so the text is copied instead.
#include "PrivateDesktop.h"
#include "StartedTask.h"
#include "X11InsertionStack.h"
#include "insertion/TextInsertionError.h"
#include "platform/fake/FakeFocusedElement.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestInsertionWithoutDisplay : public QObject
{
    Q_OBJECT

private slots:
    void noDisplayIsNotTrusted();
    void lostServerEndsTrust();
};

void TestInsertionWithoutDisplay::noDisplayIsNotTrusted()
{
    FakeFocusedElement focus;
    X11InsertionStack stack(focus);
    QVERIFY(!stack.display);
    QVERIFY(!stack.trust.isProcessTrusted());
    QVERIFY(!stack.windows.frontmostApplication());

    const qint32 someone = qint32(QCoreApplication::applicationPid());
    const auto pasted = startTask(stack.service.insert(u"text"_s, someone));
    const auto typed = startTask(stack.service.insertLiveAddition(u"text"_s, someone, true));
    QVERIFY(pasted->finished && typed->finished);
    QCOMPARE(pasted->errorAs<TextInsertionError>(), TextInsertionError(TextInsertionError::accessibilityMissing));
    QCOMPARE(typed->errorAs<TextInsertionError>(), TextInsertionError(TextInsertionError::accessibilityMissing));
    QVERIFY(!stack.service.isKeyboardPasteInFlight());
    QVERIFY(!QCoro::waitFor(stack.keys.typeText(u"text"_s, {})));
}

void TestInsertionWithoutDisplay::lostServerEndsTrust()
{
    PrivateDesktop desktop;
    QVERIFY(desktop.start());
    FakeFocusedElement focus;
    X11InsertionStack stack(focus, desktop.displayName());
    QVERIFY(stack.trust.isProcessTrusted());
    QSignalSpy lost(stack.display.get(), &X11Display::connectionLost);

    desktop.stop();
    stack.display->sync();
    QVERIFY(lost.wait(5000));
    QVERIFY(!stack.trust.isProcessTrusted());
    QVERIFY(!stack.windows.frontmostApplication());
    QVERIFY(!QCoro::waitFor(stack.keys.typeText(u"text"_s, {})));
}

int main(int argc, char* argv[])
{
    // As in a session without X11: no display to open, and Qt draws nowhere.
    qunsetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestInsertionWithoutDisplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestInsertionWithoutDisplay.moc"
