#pragma once

#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

// The one running instance of the application on this desktop session, and
// what other starts ask of it. Whichever process holds the claim is the
// instance; a start that cannot claim it hands over to it. Lives on the main
// thread.
class RunningInstances : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        // This process is the instance now (also when there is nobody to share with).
        Owned,
        // Another process is the instance.
        Taken,
    };

    using QObject::QObject;

    // Tries to become the instance. Atomic: of starts that ask at the same
    // moment, exactly one owns the claim. Asking again once owned says Owned.
    virtual Claim claim() = 0;

    // Requests to the instance, for a start that could not claim it. Awaited
    // without blocking the event loop; false when the instance did not get it
    // (it went meanwhile, or did not answer in time).
    //
    // Brings the instance to the front.
    virtual QCoro::Task<bool> activate() = 0;
    // Asks it to reopen, as when the user opens the app again: it shows its
    // settings window.
    virtual QCoro::Task<bool> reopen() = 0;
    // Hands it a URL of the app's scheme.
    virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
    // Asks it to do one of its menu's actions, named as the desktop entry names
    // them ("history", "quit", …). The instance ignores names it does not know.
    virtual QCoro::Task<bool> performAction(QString name) = 0;

    // An ordinary terminate request to the instance, not forced and not
    // awaited. `released` tells when it has given the claim up.
    virtual void terminate() = 0;

    // Gives the claim up, so that a newer start can take it. Called on the way
    // out; does nothing when this process does not hold it.
    virtual void withdraw() = 0;

signals:
    void activateRequested();
    void reopenRequested();
    void terminateRequested();
    void openUrlRequested(const QUrl& url);
    void actionRequested(const QString& name);
    // The instance asked to terminate has given the claim up (once per request).
    void released();
};
