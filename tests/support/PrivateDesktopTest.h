#pragma once

#include "PrivateDesktop.h"

#include <QApplication>
#include <QTest>

// The main() of a test that runs whole on a desktop of its own: its windows, focus
// and clipboard live there, and the test is handed the desktop to change.
template<typename Test>
int execOnPrivateDesktop(int argc, char** argv, const QByteArray& screen = QByteArrayLiteral("640x480x24"))
{
    PrivateDesktop desktop;
    if (!desktop.start(screen)) {
        qCritical("Xvfb did not start");
        return 1;
    }
    qputenv("DISPLAY", desktop.displayName());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    Test test(desktop);
    return QTest::qExec(&test, argc, argv);
}
