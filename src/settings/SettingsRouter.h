#pragma once

#include "platform/SharedInstance.h"
#include "settings/SettingsTab.h"

#include <QObject>

// Which tab the settings window shows: set by whoever opens the window on a
// particular tab (the tray menu's "Meetings" and "Check for updates…").
class SettingsRouter final : public QObject, public SharedInstance<SettingsRouter>
{
    Q_OBJECT
    // Notifies on every assignment, also of the tab already shown.
    Q_PROPERTY(SettingsTab tab READ tab WRITE setTab NOTIFY tabChanged)

public:
    explicit SettingsRouter(QObject* parent = nullptr);
    ~SettingsRouter() override;

    SettingsTab tab() const { return m_tab; }
    void setTab(SettingsTab tab);

signals:
    void tabChanged();

private:
    SettingsTab m_tab = SettingsTab::Dictation;
};
