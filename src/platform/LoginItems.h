#pragma once

#include "platform/TamsoError.h"

// Whether the app starts when the user logs in. Registering or unregistering may
// fail; callers read `isEnabled()` afterwards to learn the real state.
class LoginItems
{
public:
    virtual ~LoginItems() = default;

    virtual bool isEnabled() const = 0;
    // Both throw LoginItemError when the change could not be made.
    virtual void registerApp() = 0;
    virtual void unregisterApp() = 0;
};

class LoginItemError : public TamsoError
{
public:
    using TamsoError::TamsoError;
};
