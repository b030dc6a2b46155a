#pragma once

#include "platform/RunningInstances.h"

#include <QList>
#include <QStringList>

// The instance as the test makes it up. Every call is recorded in `calls`
// ("claim", "activate", "reopen", "openUrl <url>", "performAction <name>",
// "terminate", "withdraw").
class FakeRunningInstances final : public RunningInstances
{
    Q_OBJECT

public:
    // The answers of the next claims, first to last; once they are used up,
    // every claim is Owned.
    QList<Claim> claims;
    // Whether requests reach the instance.
    bool delivers = true;
    QStringList calls;

    Claim claim() override;
    QCoro::Task<bool> activate() override;
    QCoro::Task<bool> reopen() override;
    QCoro::Task<bool> openUrl(QUrl url) override;
    QCoro::Task<bool> performAction(QString name) override;
    void terminate() override;
    void withdraw() override;

    // The instance gives the claim up, as after a terminate request it honoured.
    void release();
};
