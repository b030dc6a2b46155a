#pragma once

#include "core/AppInfo.h"
#include "platform/SharedInstance.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QUrl;
class ScheduledTask;
class Scheduler;
class SettingsStore;
class UserDefaults;
class WebAuthSession;
struct WebAuthCompletion;

// The link between the app and the user's Tamso account. The user signs in on
// the maker's page in the browser, which returns to the app with the account
// token and the account's e-mail: the token goes to the keychain through the
// settings store, the e-mail to the user defaults. The settings window,
// onboarding and the meeting review show what this store publishes.
//
// Every property notifies on each assignment, also of an equal value. Used on
// the main thread only.
class TamsoAccountStore final : public QObject, public SharedInstance<TamsoAccountStore>
{
    Q_OBJECT
    // The linked account's e-mail; empty when no account is linked.
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    // True while a sign-in is pending.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    // The one status line under the account controls; empty for none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY messageIsErrorChanged)
    // An account token is stored and the e-mail is known.
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)

public:
    // The user-defaults key of the linked account's e-mail.
    static const QString emailKey;
    // The scheme of the URL the sign-in page returns to the app with.
    static const QString callbackScheme;
    // The browser never tells that the user closed the sign-in page, so a
    // sign-in still pending after this long ends as not completed.
    static constexpr std::chrono::minutes signInTimeout {10};

    // Reads the e-mail from `defaults`, first moving it over from the key of
    // earlier versions. Account pages are served by `app`'s maker host.
    TamsoAccountStore(SettingsStore& settings, UserDefaults& defaults, WebAuthSession& webAuth, Scheduler& scheduler,
                      AppInfo app, QObject* parent = nullptr);
    ~TamsoAccountStore() override;

    const QString& email() const { return m_email; }
    bool isBusy() const { return m_isBusy; }
    const QString& message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }
    bool isSignedIn() const;

    // Opens the sign-in page and returns at once; the outcome arrives later
    // through the properties. Ignored while a sign-in is pending. (Hides
    // QObject::connect: call that one qualified.)
    void connect();
    // Removes the account token and the e-mail and clears the message. A
    // pending sign-in, isBusy and messageIsError stay as they are. (Hides
    // QObject::disconnect: call that one qualified.)
    void disconnect();
    // Opens the sign-up page, which leads on to the sign-in, in the browser.
    void openCreateAccount();

signals:
    void emailChanged();
    void isBusyChanged();
    void messageChanged();
    void messageIsErrorChanged();
    void isSignedInChanged();
    // After the notification of any property: one place to hear every change.
    void changed();

private:
    void migrateEmail();
    void finishSignIn(quint64 signIn, const WebAuthCompletion& completion);
    QCoro::Task<> link(QUrl callbackUrl);
    void showMessage(const QString& message, bool isError);
    void setEmail(const QString& email);
    void setBusy(bool busy);
    void setMessage(const QString& message);
    void setMessageIsError(bool isError);

    SettingsStore& m_settings;
    UserDefaults& m_defaults;
    WebAuthSession& m_webAuth;
    Scheduler& m_scheduler;
    AppInfo m_app;

    QString m_email;
    bool m_isBusy = false;
    QString m_message;
    bool m_messageIsError = false;
    // The number of the pending sign-in; 0 while none is pending. Completions
    // of any other number are stale and dropped.
    quint64 m_signIn = 0;
    quint64 m_lastSignIn = 0;
    // Counts links and unlinks: a link whose token is still being stored when
    // another one or an unlink comes along leaves the account to that one.
    quint64 m_accountChanges = 0;
    std::unique_ptr<ScheduledTask> m_signInTimeout;
};
