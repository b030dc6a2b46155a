#pragma once

#include "design/MotionCurve.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QColor>
#include <QRectF>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace motion {

// A spring may overshoot, so fractions beyond [0, 1] extrapolate; colour
// channels are kept within their range.
inline double interpolate(double from, double to, double fraction)
{
    return from + (to - from) * fraction;
}

inline QColor interpolate(const QColor& from, const QColor& to, double fraction)
{
    const auto channel = [fraction](float a, float b) {
        return std::clamp(float(interpolate(a, b, fraction)), 0.0f, 1.0f);
    };
    const QColor a = from.toRgb(), b = to.toRgb();
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            channel(a.alphaF(), b.alphaF()));
}

inline QRectF interpolate(const QRectF& from, const QRectF& to, double fraction)
{
    return QRectF(interpolate(from.x(), to.x(), fraction), interpolate(from.y(), to.y(), fraction),
                  interpolate(from.width(), to.width(), fraction), interpolate(from.height(), to.height(), fraction));
}

} // namespace motion

// A number, colour or rectangle that moves to its target along a curve. The
// shown value is computed from the monotonic clock, so a frame that comes late
// still shows the right place; the frame ticker runs only while it moves.
template<typename Value>
class AnimatedValue
{
public:
    static constexpr Scheduler::Duration frameInterval {16};

    AnimatedValue(Value initial, const Clock& clock, Scheduler& scheduler, std::function<void()> onFrame = {})
        : m_clock(clock)
        , m_scheduler(scheduler)
        , m_onFrame(std::move(onFrame))
        , m_from(initial)
        , m_target(initial)
    {
    }

    Value value() const
    {
        if (!isMoving())
            return m_target;
        const double fraction = std::visit([this](const auto& curve) { return curve.progress(elapsed()); }, m_curve);
        return motion::interpolate(m_from, m_target, fraction);
    }

    Value target() const { return m_target; }
    bool isMoving() const { return m_ticker != nullptr; }

    // Jumps without motion.
    void setValue(Value value)
    {
        m_ticker.reset();
        m_from = m_target = value;
        frame();
    }

    // Starts afresh from the value shown now; any velocity of a running motion is dropped.
    void animateTo(Value target, MotionCurve curve)
    {
        m_from = value();
        m_target = target;
        m_curve = curve;
        m_start = m_clock.monotonic();
        if (!m_ticker)
            m_ticker = m_scheduler.repeating(frameInterval, [this] { tick(); });
        if (isSettledNow())
            m_ticker.reset();
        frame();
    }

private:
    double elapsed() const { return std::chrono::duration<double>(m_clock.monotonic() - m_start).count(); }

    bool isSettledNow() const
    {
        return std::visit([this](const auto& curve) { return curve.isSettled(elapsed()); }, m_curve);
    }

    void tick()
    {
        if (isSettledNow())
            m_ticker.reset();
        frame();
    }

    void frame()
    {
        if (m_onFrame)
            m_onFrame();
    }

    const Clock& m_clock;
    Scheduler& m_scheduler;
    std::function<void()> m_onFrame;
    Value m_from;
    Value m_target;
    MotionCurve m_curve;
    std::chrono::nanoseconds m_start {0};
    std::unique_ptr<ScheduledTask> m_ticker;
};
