#pragma once

#include "platform/Haptics.h"

// Desktop input devices on Linux offer no haptic actuator to applications.
class NoHaptics final : public Haptics
{
public:
    void perform(Pattern) override { }
};
