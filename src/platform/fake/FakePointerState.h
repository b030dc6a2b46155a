#pragma once

#include "platform/PointerState.h"

// The left button as the test holds it.
class FakePointerState final : public PointerState
{
public:
    bool isLeftButtonPressed() const override { return leftButtonPressed; }

    bool leftButtonPressed = false;
};
