#pragma once

#include "platform/RunningInstances.h"

#include <QStringList>

// Other instances the test makes up. Every call is recorded in `calls`
// ("others", "activate <name>", "reopen <name>", "openUrl <name> <url>",
// "terminate <name>", "withdraw"); a terminated instance stays listed until the
// test ends it.
class FakeRunningInstances final : public RunningInstances
{
    Q_OBJECT

public:
    QStringList running;
    QStringList calls;
    bool deliversUrls = true;

    QStringList others() override;
    void activate(const QString& instance) override;
    void reopen(const QString& instance) override;
    bool openUrl(const QString& instance, const QUrl& url) override;
    void terminate(const QString& instance) override;
    void withdraw() override;

    // The instance leaves, as after a terminate request it honoured.
    void end(const QString& instance);
};
