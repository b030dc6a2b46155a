#pragma once

#include "platform/MicrophoneActivity.h"

class FakeMicrophoneActivity final : public MicrophoneActivity
{
public:
    bool inUse = false;

    bool defaultInputInUse() override { return inUse; }
};
