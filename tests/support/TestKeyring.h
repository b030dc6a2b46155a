#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private Secret Service for one test process: a gnome-keyring daemon on the
// session bus of scripts/test-env, with its own temporary data and runtime
// folders and an unlocked "login" keyring as the default collection. It stops
// with the object (or with the test process). Nobody answers its prompts: an
// operation that would ask the user (unlocking a locked keyring) is refused at
// once, as when the user dismisses the dialog.
//
// The daemon owns the bus's one Secret Service name, so CTest must run the tests
// that use it one at a time: give them RESOURCE_LOCK secret_service.
class TestKeyring
{
public:
    enum class Start {
        Ready,
        // No daemon or no bus here: the test should skip.
        Unavailable,
        // The daemon runs but could not be set up: the test should fail.
        Failed,
    };

    TestKeyring();
    ~TestKeyring();
    TestKeyring(const TestKeyring&) = delete;
    TestKeyring& operator=(const TestKeyring&) = delete;

    Start start();
    // Why start() did not give Ready.
    const QString& problem() const { return m_problem; }

    // The secrets of every item whose attributes include these, read straight
    // from the daemon over D-Bus. Empty when there is none.
    QList<QByteArray> secrets(const QMap<QString, QString>& attributes);
    // Adds an item to the default collection as another program would, with
    // these attributes only. Returns the daemon's error, or empty.
    QString createItem(const QMap<QString, QString>& attributes, const QString& label, const QByteArray& secret);
    // Locks the default collection, or unlocks it without a prompt. Return the
    // daemon's error, or empty.
    QString lock();
    QString unlock();

private:
    Start fail(Start kind, QString problem);
    QString openPlainSession();
    QString defaultCollection();
    void stop();

    QTemporaryDir m_root;
    QProcess m_daemon;
    QString m_problem;
    QString m_session;
};

// Starts `keyring` from a test function: skips the test where this machine cannot
// run a Secret Service, fails it where the daemon runs but cannot be set up.
#define TAMSO_START_TEST_KEYRING(keyring)                                                                              \
    do {                                                                                                               \
        switch ((keyring).start()) {                                                                                   \
        case TestKeyring::Start::Ready:                                                                                \
            break;                                                                                                     \
        case TestKeyring::Start::Unavailable:                                                                          \
            QSKIP(qPrintable(QStringLiteral("Secret Service unavailable: ") + (keyring).problem()));                   \
        case TestKeyring::Start::Failed:                                                                               \
            QFAIL(qPrintable((keyring).problem()));                                                                    \
        }                                                                                                              \
    } while (false)
