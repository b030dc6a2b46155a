#pragma once

#include "core/UpdateCheck.h"
#include "platform/SharedInstance.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class SoftwareUpdater;
struct UpdateNotFound;

// The application's side of its updater: it starts the checks the menu and the
// settings window ask for, and publishes what they found for the settings
// window. Nothing is stored: every launch starts at Idle. Main thread only;
// the updater's reports may come from any thread and are handled here.
class AppUpdater final : public QObject, public SharedInstance<AppUpdater>
{
    Q_OBJECT
    // The display version of the last valid update the updater reported; none
    // until one is found, and never cleared during the run.
    Q_PROPERTY(std::optional<QString> availableVersion READ availableVersion NOTIFY availableVersionChanged)
    Q_PROPERTY(UpdateCheck check READ check NOTIFY checkChanged)

public:
    explicit AppUpdater(QObject* parent = nullptr);
    ~AppUpdater() override;

    // The updater made at launch; none when the build has no update feed.
    SoftwareUpdater* controller() const { return m_controller.get(); }
    // Whether this build checks for updates at all: without a feed the system's
    // package manager updates it, and the update controls are off.
    bool hasFeed() const { return m_controller != nullptr; }
    // The line the settings window shows under the version.
    QString settingsLine() const;
    // Takes the updater made at launch and listens to it. The first one stays:
    // a later one (or none) is dropped. Tells `checkChanged`: the controls turn on.
    void setController(std::unique_ptr<SoftwareUpdater> controller);

    const std::optional<QString>& availableVersion() const { return m_availableVersion; }
    const UpdateCheck& check() const { return m_check; }

    // The menu's "Check for updates…" and the settings window's button: marks
    // the check as running and asks the updater, or does nothing when there is
    // no updater or it cannot check now.
    void checkInBackground();
    // The settings window's update chip: the updater's own check, which shows
    // what it finds; `check` is left alone.
    void checkInteractively();

    // The updater's reports, whichever check they end, also one the user did
    // not start from here.
    void updaterDidFindValidUpdate(const QString& displayVersion);
    void updaterDidNotFindUpdate(const UpdateNotFound& why);
    void updaterDidAbortWithError(int code);

signals:
    void availableVersionChanged();
    void checkChanged();

private:
    void setAvailableVersion(std::optional<QString> version);
    void setCheck(UpdateCheck check);

    std::optional<QString> m_availableVersion;
    UpdateCheck m_check;
    std::unique_ptr<SoftwareUpdater> m_controller;
};
