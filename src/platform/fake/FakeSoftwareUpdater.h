#pragma once

#include "platform/SoftwareUpdater.h"

// An updater the test answers for: it counts the checks asked of it, and the
// test emits the outcome signals itself, in any order and at any time.
class FakeSoftwareUpdater final : public SoftwareUpdater
{
    Q_OBJECT

public:
    using SoftwareUpdater::SoftwareUpdater;

    bool canCheck = true;
    int backgroundChecks = 0;
    int interactiveChecks = 0;

    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdateInformation() override { ++backgroundChecks; }
    void checkForUpdates() override { ++interactiveChecks; }
};
