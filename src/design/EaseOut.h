#pragma once

// The ease-out timing curve: a cubic Bézier from (0, 0) to (1, 1) with control
// points (0, 0) and (0.58, 1), run over `duration` seconds.
struct EaseOut
{
    double duration = 0.25;

    double progress(double seconds) const;
    bool isSettled(double seconds) const;
};
