/*
 * Turns a launch's action back into its name and awaits the running instance's answer.
 */
#include "app/LauncherHandOver.h"

#include "app/DesktopActions.h"
#include "platform/RunningInstances.h"

bool LauncherHandOver::appliesTo(const LaunchArguments& arguments)
{
    return arguments.action && !arguments.relaunch;
}

// The arguments are copied into the coroutine frame; instances is only referenced and must outlive
// the task.
QCoro::Task<bool> LauncherHandOver::deliver(RunningInstances& instances, LaunchArguments arguments)
{
    if (!appliesTo(arguments))
        co_return false;
    co_return co_await instances.performAction(DesktopActions::name(*arguments.action));
}
