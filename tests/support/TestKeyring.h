#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private Secret Service for one test process: a gnome-keyring daemon on the
// session bus of scripts/test-env, with its own temporary data and runtime
// folders and an unlocked "login" keyring as the default collection, or no
// default collection at all (as on desktops that never made one). It stops with
// the object (or with the test process).
//
// The daemon's prompts (unlocking a keyring, choosing the password of a new one)
// go to a prompter this object plays on the bus, which counts them. By default
// it refuses each at once, as when the user dismisses the dialog; held, it
// leaves them open, as a user who walked away from the dialog.
//
// The daemon owns the bus's one Secret Service name, so a test that uses it must
// have its bus to itself: label it dbus, and CTest runs it in a private desktop.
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

    enum class DefaultCollection {
        // An unlocked "login" keyring.
        Login,
        // None: storing an item would have the daemon ask for a new keyring's password.
        None,
    };

    TestKeyring();
    ~TestKeyring();
    TestKeyring(const TestKeyring&) = delete;
    TestKeyring& operator=(const TestKeyring&) = delete;

    Start start(DefaultCollection collection = DefaultCollection::Login);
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

    // How many prompts the daemon opened so far.
    int promptsOpened() const;
    // Leaves every later prompt open instead of refusing it.
    void holdPrompts(bool hold);

private:
    class Prompter;

    Start fail(Start kind, QString problem);
    QString openPlainSession();
    QString defaultCollection();
    void stop();

    QTemporaryDir m_root;
    QProcess m_daemon;
    QString m_problem;
    QString m_session;
    std::unique_ptr<Prompter> m_prompter;
};

// Starts `keyring` from a test function: skips the test where this machine cannot
// run a Secret Service, fails it where the daemon runs but cannot be set up.
#define TAMSO_START_TEST_KEYRING(keyring) TAMSO_START_TEST_KEYRING_WITH(keyring, TestKeyring::DefaultCollection::Login)
#define TAMSO_START_TEST_KEYRING_WITH(keyring, collection)                                           \
    do {                                                                                             \
        switch ((keyring).start(collection)) {                                                       \
        case TestKeyring::Start::Ready:                                                              \
            break;                                                                                   \
        case TestKeyring::Start::Unavailable:                                                        \
            QSKIP(qPrintable(QStringLiteral("Secret Service unavailable: ") + (keyring).problem())); \
        case TestKeyring::Start::Failed:                                                             \
            QFAIL(qPrintable((keyring).problem()));                                                  \
        }                                                                                            \
    } while (false)
