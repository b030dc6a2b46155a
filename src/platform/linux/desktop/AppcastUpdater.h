#pragma once

#include "platform/SoftwareUpdater.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class ScheduledTask;
class Scheduler;

// Reads the update feed (an appcast, see Appcast.h) over HTTPS and compares the
// newest release in it with the running version. Nothing is downloaded or
// installed: the check the user asks for opens the release's page in the
// browser, where the system's packages take over. No check runs on a schedule.
class AppcastUpdater final : public SoftwareUpdater
{
    Q_OBJECT

public:
    // The codes of didAbortWithError().
    enum Error : int {
        // The answer is not an appcast.
        FeedUnreadable = 1000,
        // No answer, or an HTTP error status.
        FeedUnavailable = 1002,
        // No complete answer within the time-out.
        FeedTimedOut = 1003,
        // The feed address is not an https URL.
        FeedNotSecure = 1004,
        // The running version is not dotted numbers, so nothing can be compared.
        RunningVersionUnknown = 1005,
    };

    static constexpr std::chrono::seconds defaultTimeout {30};

    // Shows a page in the user's browser; false when it could not.
    using OpenInBrowser = std::function<bool(const QUrl&)>;

    AppcastUpdater(QUrl feed, QString runningVersion, QNetworkAccessManager& network, Scheduler& scheduler,
                   OpenInBrowser openInBrowser, std::chrono::milliseconds timeout = defaultTimeout,
                   QObject* parent = nullptr);
    ~AppcastUpdater() override;

    bool canCheckForUpdates() const override;
    void checkForUpdateInformation() override;
    void checkForUpdates() override;

private:
    void start(bool interactive);
    void readAnswer();
    void conclude(const QByteArray& document);
    void abortWith(Error error);
    void endCheck();

    QUrl m_feed;
    QString m_runningVersion;
    QPointer<QNetworkAccessManager> m_network;
    Scheduler& m_scheduler;
    OpenInBrowser m_openInBrowser;
    std::chrono::milliseconds m_timeout;

    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<ScheduledTask> m_deadline;
    bool m_interactive = false;
    bool m_timedOut = false;
};
