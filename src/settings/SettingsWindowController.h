#pragma once

#include "platform/SharedInstance.h"
#include "settings/SettingsView.h"

#include <memory>

class SettingsWindow;

// The settings window as the rest of the app reaches it: one window, made on
// first use, centred then, and kept for the process. Whoever shows it centres
// it again and brings it to the front (WindowPlacement), after setting the
// router's tab when it should open on a given page.
class SettingsWindowController : public SharedInstance<SettingsWindowController>
{
public:
    explicit SettingsWindowController(SettingsView::Dependencies dependencies);
    ~SettingsWindowController();
    Q_DISABLE_COPY_MOVE(SettingsWindowController)

    // Closing it only hides or minimises it.
    SettingsWindow* window();

private:
    SettingsView::Dependencies m_dependencies;
    std::unique_ptr<SettingsWindow> m_window;
};
