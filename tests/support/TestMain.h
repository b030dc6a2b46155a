#pragma once

// The tests of one folder share one executable: each test file registers its class here instead
// of defining main(), and CTest runs one class per process by passing its name
// (`tamso_tests_core TestHistoryStore -v2`). The set-up is Qt Test's own, expanded in the test's
// file; the macro names the application object the class gets, since the folder's executable
// links the Qt modules of all its tests.

#include "TestClassRegistry.h"

#include <QTest>
#ifdef QT_GUI_LIB
#include <QGuiApplication>
#endif
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif

#define TAMSO_TEST_MAIN_WRAPPER(TestObject, ApplicationClass)              \
    static int tamsoRun##TestObject(int argc, char* argv[])                \
    {                                                                      \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        QTEST_QAPP_SETUP(ApplicationClass)                                 \
        TestObject tc;                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                         \
        return QTest::qExec(&tc, argc, argv);                              \
    }                                                                      \
    [[maybe_unused]] static const bool tamso##TestObject##Registered =     \
        tamso::testing::registerTestClass(#TestObject, &tamsoRun##TestObject);

// A test of widgets, under a QApplication (QTEST_MAIN with Qt Widgets).
#define TAMSO_TEST_MAIN(TestObject) TAMSO_TEST_MAIN_WRAPPER(TestObject, QApplication)
// A test of windows and painting without widgets, under a QGuiApplication.
#define TAMSO_TEST_GUI_MAIN(TestObject) TAMSO_TEST_MAIN_WRAPPER(TestObject, QGuiApplication)
// A test without windows, under a QCoreApplication (QTEST_GUILESS_MAIN).
#define TAMSO_TEST_GUILESS_MAIN(TestObject) TAMSO_TEST_MAIN_WRAPPER(TestObject, QCoreApplication)
