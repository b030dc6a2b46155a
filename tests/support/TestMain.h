#pragma once

// The tests of one folder share one executable: each test file registers its class here instead
// of defining main(), and CTest runs one class per process by passing its name
// (`tamso_tests_core TestHistoryStore -v2`). The set-up is QTEST_MAIN's own, expanded in the
// test's file, so each class gets the same application object (QApplication, QGuiApplication or
// QCoreApplication, by the Qt modules the test links) as when it had an executable of its own.

#include "TestClassRegistry.h"

#include <QTest>

#define TAMSO_TEST_MAIN_WRAPPER(TestObject, ...)                                                                   \
    static int tamsoRunTestClass(int argc, char* argv[])                                                          \
    {                                                                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                         \
        __VA_ARGS__                                                                                                \
        TestObject tc;                                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                      \
    }                                                                                                              \
    [[maybe_unused]] static const bool tamsoTestClassRegistered                                                    \
        = tamso::testing::registerTestClass(#TestObject, &tamsoRunTestClass);

// In place of QTEST_MAIN: the application class follows the Qt modules the test links.
#define TAMSO_TEST_MAIN(TestObject) TAMSO_TEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
// In place of QTEST_GUILESS_MAIN: a QCoreApplication.
#define TAMSO_TEST_GUILESS_MAIN(TestObject) TAMSO_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
