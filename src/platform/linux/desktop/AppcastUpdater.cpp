/*
 * Runs one update check at a time. start() vets the feed address, sends the request and arms a
 * deadline; readAnswer() sorts out time-outs and HTTP failures; conclude() compares versions and
 * emits the result. A set m_reply marks a check in progress, and further requests are ignored
 * until it is cleared. State is reset before an outcome is emitted, so a receiver can start the
 * next check from its slot.
 */
#include "platform/linux/desktop/AppcastUpdater.h"

#include "platform/Scheduler.h"
#include "platform/linux/desktop/Appcast.h"
#include "platform/linux/desktop/DottedVersion.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Release
{
    DottedVersion version;
    // Points into the Appcast given to newestRelease(), so that object must outlive the Release.
    const Appcast::Item* item;
};

// The item with the highest version; items without a usable version are left out.
std::optional<Release> newestRelease(const Appcast& appcast)
{
    std::optional<Release> newest;
    for (const Appcast::Item& item : appcast.items) {
        const std::optional<DottedVersion> version = DottedVersion::parse(item.version);
        // Feed order does not decide, except between equals: of 2.4 and 2.4.0 the first listed
        // stays.
        if (version && (!newest || *version > newest->version))
            newest = Release {*version, &item};
    }
    return newest;
}

// Keeps a feed from making the browser open other kinds of address, such as file: URLs.
bool isWebPage(const QUrl& url)
{
    return url.isValid() && (url.scheme() == "https"_L1 || url.scheme() == "http"_L1) && !url.host().isEmpty();
}

} // namespace

AppcastUpdater::AppcastUpdater(QUrl feed, QString runningVersion, QNetworkAccessManager& network, Scheduler& scheduler,
                               OpenInBrowser openInBrowser, std::chrono::milliseconds timeout, QObject* parent)
    : SoftwareUpdater(parent)
    , m_feed(std::move(feed))
    , m_runningVersion(std::move(runningVersion))
    , m_network(&network)
    , m_scheduler(scheduler)
    , m_openInBrowser(std::move(openInBrowser))
    , m_timeout(timeout)
{
}

AppcastUpdater::~AppcastUpdater()
{
    m_deadline.reset();
    if (m_reply) {
        // abort() emits finished(), which would run readAnswer() during destruction if still
        // connected.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool AppcastUpdater::canCheckForUpdates() const
{
    return !m_reply;
}

void AppcastUpdater::checkForUpdateInformation()
{
    start(false);
}

void AppcastUpdater::checkForUpdates()
{
    start(true);
}

void AppcastUpdater::start(bool interactive)
{
    if (!canCheckForUpdates())
        return;
    m_interactive = interactive;
    m_timedOut = false;

    // Failures found here are signalled before start() returns, with no request sent.
    if (!m_feed.isValid() || m_feed.scheme() != "https"_L1 || m_feed.host().isEmpty()) {
        abortWith(FeedNotSecure);
        return;
    }
    if (!m_network) {
        abortWith(FeedUnavailable);
        return;
    }

    QNetworkRequest request(m_feed);
    // Redirects are followed, but never from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &AppcastUpdater::readAnswer);
    m_deadline = m_scheduler.singleShot(m_timeout, [this] {
        // Set before abort(), which emits finished() at once: readAnswer() needs the flag to tell
        // a time-out from a network error.
        m_timedOut = true;
        if (m_reply)
            m_reply->abort();
    });
}

void AppcastUpdater::readAnswer()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // The reply is still emitting finished(), so it is deleted later, not here.
    reply->deleteLater();
    m_reply = nullptr;
    m_deadline.reset();

    if (m_timedOut) {
        abortWith(FeedTimedOut);
        return;
    }
    // Qt reports 4xx and 5xx answers as errors too; both mean no feed to read.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() < 200 || status.toInt() > 299) {
        abortWith(FeedUnavailable);
        return;
    }
    conclude(reply->readAll());
}

void AppcastUpdater::conclude(const QByteArray& document)
{
    const std::optional<Appcast> appcast = Appcast::parse(document);
    if (!appcast) {
        abortWith(FeedUnreadable);
        return;
    }
    const std::optional<DottedVersion> running = DottedVersion::parse(m_runningVersion);
    if (!running) {
        abortWith(RunningVersionUnknown);
        return;
    }

    const std::optional<Release> newest = newestRelease(*appcast);
    // Copied because endCheck() clears the member, and a receiver may start another check.
    const bool interactive = m_interactive;
    endCheck();
    // A feed without any usable version is reported as up to date, with no version to show.
    if (!newest) {
        emit didNotFindUpdate({UpdateNotFound::OnLatestVersion, QString()});
        return;
    }
    if (newest->version < *running) {
        emit didNotFindUpdate({UpdateNotFound::OnNewerThanLatestVersion, newest->item->displayVersion});
        return;
    }
    if (newest->version == *running) {
        emit didNotFindUpdate({UpdateNotFound::OnLatestVersion, newest->item->displayVersion});
        return;
    }

    // The channel's link stands in for an unusable item link; it is tested in turn before opening.
    const QUrl page = isWebPage(newest->item->link) ? newest->item->link : appcast->link;
    // A receiver of the signal may drop the updater.
    const QPointer<AppcastUpdater> self(this);
    emit didFindValidUpdate(newest->item->displayVersion);
    if (self && interactive && isWebPage(page) && m_openInBrowser)
        m_openInBrowser(page);
}

void AppcastUpdater::abortWith(Error error)
{
    endCheck();
    emit didAbortWithError(error);
}

void AppcastUpdater::endCheck()
{
    m_deadline.reset();
    m_interactive = false;
    m_timedOut = false;
}
