#pragma once

#include "platform/LoginItems.h"

// Login items whose requests the test can make fail. A failed request leaves the state.
class FakeLoginItems final : public LoginItems
{
public:
    bool enabled = false;
    bool failRequests = false;
    int registerRequests = 0;
    int unregisterRequests = 0;

    bool isEnabled() const override { return enabled; }
    void registerApp() override
    {
        ++registerRequests;
        if (failRequests) {
            throw LoginItemError(QStringLiteral("The login item could not be registered."));
        }
        enabled = true;
    }
    void unregisterApp() override
    {
        ++unregisterRequests;
        if (failRequests) {
            throw LoginItemError(QStringLiteral("The login item could not be unregistered."));
        }
        enabled = false;
    }
};
