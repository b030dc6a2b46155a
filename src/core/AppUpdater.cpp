/*
 * Turns the reports of the updater it owns into one check state and one found version, both
 * announced by signals. Until setController() has supplied an updater, both kinds of check do
 * nothing and settingsLine() names the package manager instead. A background check sets Checking,
 * and the report handlers then move the state on.
 */
#include "core/AppUpdater.h"

#include "core/LinuxDesktopTexts.h"
#include "platform/SoftwareUpdater.h"

AppUpdater::AppUpdater(QObject* parent)
    : QObject(parent)
{
}

AppUpdater::~AppUpdater() = default;

void AppUpdater::setController(std::unique_ptr<SoftwareUpdater> controller)
{
    // A refused updater is destroyed on return, because the parameter owns it.
    if (m_controller || !controller)
        return;
    m_controller = std::move(controller);
    // Reports from another thread arrive queued, on this object's thread.
    connect(m_controller.get(), &SoftwareUpdater::didFindValidUpdate, this, &AppUpdater::updaterDidFindValidUpdate);
    connect(m_controller.get(), &SoftwareUpdater::didNotFindUpdate, this, &AppUpdater::updaterDidNotFindUpdate);
    connect(m_controller.get(), &SoftwareUpdater::didAbortWithError, this, &AppUpdater::updaterDidAbortWithError);
    emit checkChanged();
}

QString AppUpdater::settingsLine() const
{
    if (!hasFeed())
        return LinuxDesktopTexts::updatesByPackageManager.onLinux.toString();
    return m_check.settingsLine();
}

void AppUpdater::checkInBackground()
{
    if (!m_controller || !m_controller->canCheckForUpdates())
        return;
    // Set before the call: a report delivered during it would otherwise be overwritten by Checking
    // and the check would seem to run on.
    setCheck(UpdateCheck::Checking);
    m_controller->checkForUpdateInformation();
}

void AppUpdater::checkInteractively()
{
    if (m_controller)
        m_controller->checkForUpdates();
}

void AppUpdater::updaterDidFindValidUpdate(const QString& displayVersion)
{
    // The version goes first, so whoever hears checkChanged already reads the matching
    // availableVersion.
    setAvailableVersion(displayVersion);
    setCheck(UpdateCheck::available(displayVersion));
}

void AppUpdater::updaterDidNotFindUpdate(const UpdateNotFound& why)
{
    if (why.reason == UpdateNotFound::OnNewerThanLatestVersion)
        setCheck(UpdateCheck::newerThanPublished(why.latestDisplayVersion));
    else
        setCheck(UpdateCheck::UpToDate);
}

void AppUpdater::updaterDidAbortWithError(int code)
{
    // "No update found" is reported by updaterDidNotFindUpdate().
    if (code == SoftwareUpdater::noUpdateErrorCode)
        return;
    // Only a check started from here shows as failed; errors of the updater's
    // own checks are its business.
    if (m_check.kind() == UpdateCheck::Checking)
        setCheck(UpdateCheck::Failed);
}

void AppUpdater::setAvailableVersion(std::optional<QString> version)
{
    m_availableVersion = std::move(version);
    emit availableVersionChanged();
}

void AppUpdater::setCheck(UpdateCheck check)
{
    m_check = std::move(check);
    emit checkChanged();
}
