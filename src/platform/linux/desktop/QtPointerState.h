#pragma once

#include "platform/PointerState.h"

// The buttons as Qt last saw them on this application's windows: enough for a
// drag of one of them, which holds the pointer until the button comes up.
class QtPointerState final : public PointerState
{
public:
    bool isLeftButtonPressed() const override;
};
