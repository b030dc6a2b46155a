#pragma once

// Whether a compositing manager runs: without one, the see-through parts of a
// window show black and windows cast no shadow.
class CompositingManager
{
public:
    virtual ~CompositingManager() = default;

    virtual bool isRunning() const = 0;
};
