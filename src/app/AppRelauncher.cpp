#include "app/AppRelauncher.h"

#include <QProcess>

using namespace Qt::StringLiterals;

bool AppRelauncher::restart(const std::function<void()>& terminate, const QString& program)
{
    if (!QProcess::startDetached(program, {u"--relaunch"_s}))
        return false;
    if (terminate)
        terminate();
    return true;
}
