/*
 * Runs the frame callback at once and then from a repeating task, which drops itself after the
 * frame that finds the reveal's time used up.
 */
#include "overlay/RevealTicker.h"

#include "overlay/CardReveal.h"
#include "platform/Clock.h"

RevealTicker::RevealTicker(const Clock& clock, Scheduler& scheduler, std::function<void()> frame)
    : m_clock(clock)
    , m_scheduler(scheduler)
    , m_frame(std::move(frame))
{
}

RevealTicker::~RevealTicker() = default;

void RevealTicker::follow(const QDateTime& revealStart)
{
    m_frame();
    // Assigning replaces the task of an earlier reveal, so one at most is held.
    m_ticks = m_scheduler.repeating(interval, [this, revealStart] {
        const double elapsed = revealStart.msecsTo(m_clock.now()) / 1000.0;
        m_frame();
        if (elapsed >= CardReveal::seconds)
            m_ticks.reset();
    });
}

bool RevealTicker::isTicking() const
{
    return m_ticks && m_ticks->isActive();
}
