#pragma once

#include "platform/SystemSettings.h"

// A desktop with an accessibility panel, or none (`hasPanel` off), whose panel
// starts unless `starts` is off; counts the attempts to open it.
class FakeSystemSettings final : public SystemSettings
{
public:
    bool hasAccessibilitySettings() const override { return hasPanel; }
    bool openAccessibilitySettings() override
    {
        ++openings;
        return hasPanel && starts;
    }

    bool hasPanel = true;
    bool starts = true;
    int openings = 0;
};
