#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// The other running copies of this application, and what they ask of this one.
// An instance is named by an opaque string the backend gives it. Lives on the
// main thread.
class RunningInstances : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The running instances other than this process, in a stable order (the
    // oldest first where the backend can tell). Empty when none can be found.
    virtual QStringList others() = 0;

    // Brings that instance to the front. Returns once it has been told, or gave
    // up answering.
    virtual void activate(const QString& instance) = 0;
    // Asks that instance to reopen, as when the user opens the app again: it
    // shows its settings window. Returns once it has been told.
    virtual void reopen(const QString& instance) = 0;
    // Hands a URL of the app's scheme to that instance. False when it could not
    // be delivered.
    virtual bool openUrl(const QString& instance, const QUrl& url) = 0;
    // An ordinary terminate request, not forced; returns without waiting for
    // the answer. `instanceEnded` tells when that instance is gone.
    virtual void terminate(const QString& instance) = 0;

    // Stops being findable by the others, so that a newer instance sees this
    // one gone. Called on the way out.
    virtual void withdraw() = 0;

signals:
    void activateRequested();
    void reopenRequested();
    void terminateRequested();
    void openUrlRequested(const QUrl& url);
    // An instance this one asked to terminate has gone (once per request).
    void instanceEnded(const QString& instance);
};
