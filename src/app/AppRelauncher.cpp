/*
 * Starts the new process before asking this one to quit, so a failed start leaves the running app
 * in place.
 */
#include "app/AppRelauncher.h"

#include <QProcess>

using namespace Qt::StringLiterals;

bool AppRelauncher::restart(const std::function<void()>& terminate, const QString& program,
                            const std::function<void()>& openApp)
{
    if (!QProcess::startDetached(program, {u"--relaunch"_s})) {
        if (openApp)
            openApp();
        return false;
    }
    if (terminate)
        terminate();
    return true;
}
