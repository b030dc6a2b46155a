#pragma once

#include "app/LaunchArguments.h"

#include <qcoro/qcorotask.h>

class RunningInstances;

// A start from the desktop launcher's menu while the app runs: the action goes
// to the running instance before this process builds any of the app's services,
// which would only be torn down again once the instance had it.
class LauncherHandOver
{
public:
    // A launch with an action that is no relaunch (a relaunch replaces the
    // instance rather than handing over to it).
    static bool appliesTo(const LaunchArguments& arguments);

    // Passes the launch's action to the running instance, bounded by the
    // instance's own time-out. True when the instance took it; false when the
    // hand-over does not apply or no instance took it: then this start goes on
    // as any other.
    static QCoro::Task<bool> deliver(RunningInstances& instances, LaunchArguments arguments);
};
