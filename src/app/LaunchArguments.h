#pragma once

#include "app/StatusMenuModel.h"

#include <QStringList>
#include <QUrl>

#include <optional>

// What the command line asks of this launch.
struct LaunchArguments
{
    // "--relaunch": a restart of the app, which asks every older instance to quit.
    bool relaunch = false;
    // "--probe-caret": start the caret probe whatever the user defaults say.
    bool probeCaret = false;
    // A URL of the app's own scheme, which the desktop passes when the browser
    // returns from a sign-in.
    std::optional<QUrl> callbackUrl;
    // "--action=<name>": one of the menu's actions, chosen from the desktop's
    // launcher (see DesktopActions); an unknown name is ignored.
    std::optional<StatusMenuModel::Action> action;

    // `arguments` without the program name. Other arguments are ignored.
    static LaunchArguments parse(const QStringList& arguments, const QString& callbackScheme);
};
