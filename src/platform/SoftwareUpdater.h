#pragma once

#include <QObject>
#include <QString>

// Why a check found no update to offer.
struct UpdateNotFound
{
    enum Reason {
        // The running version is the latest published one.
        OnLatestVersion,
        // The running version is newer than anything published (a development build).
        OnNewerThanLatestVersion,
    };

    Reason reason = OnLatestVersion;
    // The display version of the latest published update; empty when none was published.
    QString latestDisplayVersion;

    friend bool operator==(const UpdateNotFound&, const UpdateNotFound&) = default;
};

// The application's updater: it reads the maker's update feed and offers what
// it finds; installing is left to the system. Every check ends in exactly one
// of the three outcome signals, on the thread the updater lives on.
class SoftwareUpdater : public QObject
{
    Q_OBJECT

public:
    // The error code of a check that found no update; checks that find none
    // report didNotFindUpdate() instead, so this code only says "nothing to do".
    static constexpr int noUpdateErrorCode = 1001;

    using QObject::QObject;

    // False while the updater cannot start a check now (one is running).
    virtual bool canCheckForUpdates() const = 0;
    // Checks the feed without showing anything; the outcome arrives as a signal.
    virtual void checkForUpdateInformation() = 0;
    // The check the user asked for with a click: like the one above, and an
    // update it finds is shown to the user.
    virtual void checkForUpdates() = 0;

signals:
    // `displayVersion` is the human-readable version of the update.
    void didFindValidUpdate(const QString& displayVersion);
    void didNotFindUpdate(const UpdateNotFound& why);
    // `code` tells the failures apart; never noUpdateErrorCode from our checks.
    void didAbortWithError(int code);
};
