#pragma once

#include "platform/CompositingManager.h"

// A compositing manager the test starts and stops.
class FakeCompositingManager final : public CompositingManager
{
public:
    bool isRunning() const override { return running; }

    bool running = true;
};
