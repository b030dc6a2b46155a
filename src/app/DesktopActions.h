#pragma once

#include "app/StatusMenuModel.h"

#include <QString>
#include <QStringView>

#include <optional>

// The tray menu's actions that the desktop entry offers as well, by the names
// its "[Desktop Action …]" groups and "--action=<name>" use: where no tray
// shows the menu, the desktop's launcher still reaches them.
namespace DesktopActions {

// The action a name stands for; none for any other name.
std::optional<StatusMenuModel::Action> fromName(QStringView name);
// The name of an action the desktop entry offers; empty for the others.
QString name(StatusMenuModel::Action action);

} // namespace DesktopActions
