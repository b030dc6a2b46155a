#pragma once

#include "platform/SharedInstance.h"

#include <QWidget>

#include <memory>

// The settings window as the rest of the app reaches it. That window is not built yet: a
// placeholder titled "Settings" stands in for it.
class SettingsWindowController : public SharedInstance<SettingsWindowController>
{
public:
    SettingsWindowController();
    ~SettingsWindowController();
    Q_DISABLE_COPY_MOVE(SettingsWindowController)

    // Made on first use and kept for the process: closing it only hides it.
    QWidget* window();

private:
    std::unique_ptr<QWidget> m_window;
};
