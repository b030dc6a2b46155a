#pragma once

#include "app/StatusMenuModel.h"

#include <QHash>
#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The tray icon and its menu, kept a mirror of the menu model: one action per
// item, titles, visibility and the busy icon follow the model's changes, and
// choosing an action triggers the model. Where the desktop has no tray, the
// icon simply never shows; the menu and its actions still exist.
class TrayMenuPresenter final : public QObject
{
    Q_OBJECT

public:
    explicit TrayMenuPresenter(StatusMenuModel& model, QObject* parent = nullptr);
    ~TrayMenuPresenter() override;

    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    // The action of a button; null for separators.
    QAction* action(StatusMenuModel::Action action) const { return m_actions.value(action); }

private:
    void build();
    void update();

    StatusMenuModel& m_model;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QHash<StatusMenuModel::Action, QAction*> m_actions;
    // Every entry in menu order, separators too, matched to the model's items by position.
    QList<QAction*> m_entries;
    bool m_shownActive = false;
};
