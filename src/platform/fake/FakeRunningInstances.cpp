/*
 * Logs each request and answers it from what the test scripted. The coroutines never wait, so
 * their result is ready as soon as they have run.
 */
#include "platform/fake/FakeRunningInstances.h"

using namespace Qt::StringLiterals;

RunningInstances::Claim FakeRunningInstances::claim()
{
    calls.append(u"claim"_s);
    // Each claim uses up one scripted answer: with two in the list, the third call gives Owned.
    return claims.isEmpty() ? Claim::Owned : claims.takeFirst();
}

QCoro::Task<bool> FakeRunningInstances::activate()
{
    calls.append(u"activate"_s);
    co_return delivers;
}

QCoro::Task<bool> FakeRunningInstances::reopen()
{
    calls.append(u"reopen"_s);
    co_return delivers;
}

QCoro::Task<bool> FakeRunningInstances::openUrl(QUrl url)
{
    calls.append(u"openUrl "_s + url.toString());
    co_return delivers;
}

QCoro::Task<bool> FakeRunningInstances::performAction(QString name)
{
    calls.append(u"performAction "_s + name);
    co_return delivers;
}

void FakeRunningInstances::terminate()
{
    calls.append(u"terminate"_s);
}

void FakeRunningInstances::withdraw()
{
    calls.append(u"withdraw"_s);
}

void FakeRunningInstances::release()
{
    // Only signals: it adds nothing to the log and leaves the scripted claims as they are.
    emit released();
}
