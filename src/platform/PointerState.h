#pragma once

// What the pointer's buttons are doing now, asked when a drag may have ended.
class PointerState
{
public:
    virtual ~PointerState() = default;

    virtual bool isLeftButtonPressed() const = 0;
};
