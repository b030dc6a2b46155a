/*
 * Reads the arguments in one pass, trying each as a known option first and as a callback URL last.
 */
#include "app/LaunchArguments.h"

#include "app/DesktopActions.h"

using namespace Qt::StringLiterals;

LaunchArguments LaunchArguments::parse(const QStringList& arguments, const QString& callbackScheme)
{
    LaunchArguments launch;
    for (const QString& argument : arguments) {
        if (argument == "--relaunch"_L1) {
            launch.relaunch = true;
        } else if (argument == "--probe-caret"_L1) {
            launch.probeCaret = true;
        } else if (argument.startsWith("--action="_L1)) {
            // sizeof counts the terminator, hence the minus one: mid(9) leaves "quit" of
            // "--action=quit". An unknown name leaves action unset, so a later argument can still
            // fill it.
            if (!launch.action)
                launch.action = DesktopActions::fromName(QStringView(argument).mid(qsizetype(sizeof("--action=")) - 1));
        } else if (!launch.callbackUrl) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid() && url.scheme().compare(callbackScheme, Qt::CaseInsensitive) == 0)
                launch.callbackUrl = url;
        }
    }
    return launch;
}
