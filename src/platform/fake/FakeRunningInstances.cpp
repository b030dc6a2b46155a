#include "platform/fake/FakeRunningInstances.h"

using namespace Qt::StringLiterals;

QStringList FakeRunningInstances::others()
{
    calls.append(u"others"_s);
    return running;
}

void FakeRunningInstances::activate(const QString& instance)
{
    calls.append(u"activate "_s + instance);
}

void FakeRunningInstances::reopen(const QString& instance)
{
    calls.append(u"reopen "_s + instance);
}

bool FakeRunningInstances::openUrl(const QString& instance, const QUrl& url)
{
    calls.append(u"openUrl "_s + instance + u' ' + url.toString());
    return deliversUrls;
}

void FakeRunningInstances::terminate(const QString& instance)
{
    calls.append(u"terminate "_s + instance);
}

void FakeRunningInstances::withdraw()
{
    calls.append(u"withdraw"_s);
}

void FakeRunningInstances::end(const QString& instance)
{
    running.removeAll(instance);
    emit instanceEnded(instance);
}
