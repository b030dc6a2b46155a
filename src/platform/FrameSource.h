#pragma once

#include <QRect>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One captured picture. What it holds is the capture's business: it goes from the
// frame source to the movie writer of the same backend without being copied or
// converted.
class CapturedPicture
{
public:
    virtual ~CapturedPicture() = default;
};

// A picture and when it was taken, on the system's monotonic clock (as
// std::chrono::steady_clock reads it), so that sound recorded beside it can
// be placed against it.
struct CapturedFrame
{
    std::shared_ptr<const CapturedPicture> picture;
    std::chrono::nanoseconds captureTime {0};
};

// Captures the screen, frame by frame, at up to 10 frames a second with the
// pointer drawn in. Every frame handed over is a whole picture of the area: an X
// screen has no idle or blank frames to tell apart.
class FrameSource
{
public:
    // Run on the capture's own threads: they must hand the frame on and return at
    // once, and must not call back into the source.
    using FrameHandler = std::function<void(CapturedFrame frame)>;
    // The capture stopped by itself (the display went away, capturing failed):
    // no frame follows. Called at most once, on the capture's own threads.
    using FailureHandler = std::function<void()>;

    virtual ~FrameSource() = default;

    // The part of the screen to record, in pixels: the primary monitor, else the
    // whole screen. Nothing when there is no display to record.
    virtual std::optional<QRect> displayArea() = 0;
    // Starts capturing `area`; true once frames are being captured. A source is
    // started once.
    virtual bool start(QRect area, FrameHandler onFrame, FailureHandler onFailure) = 0;
    // Stops capturing; when it returns, neither handler is called any more.
    // Idempotent, also after a failure.
    virtual void stop() = 0;
};
