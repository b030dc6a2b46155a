#pragma once

#include <QString>

#include <functional>

// Restarts the app: onboarding's way to start afresh once permissions changed.
class AppRelauncher
{
public:
    AppRelauncher() = delete;

    // Starts `program` (this executable) again with "--relaunch", which makes
    // the new instance ask this one to quit, and then asks this one to quit
    // through `terminate`. When the program cannot be started, opens the app
    // through `openApp` (the desktop's own way, which brings this instance
    // forward; its outcome is not awaited) and keeps running. True when the
    // new instance was started.
    static bool restart(const std::function<void()>& terminate, const QString& program,
                        const std::function<void()>& openApp);
};
