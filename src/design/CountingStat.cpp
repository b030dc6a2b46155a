/*
 * Counts a label's number towards its target in timed steps. The first show starts a repeating
 * ticker, each tick works out the value from the time elapsed, and the last one drops the ticker.
 * A later change of target starts a new count through the same path.
 */
#include "design/CountingStat.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <cmath>

CountingStat::CountingStat(double from, double to, double durationSeconds, Format format, const Clock& clock,
                           Scheduler& scheduler, QWidget* parent)
    : QLabel(parent)
    , m_from(from)
    , m_to(to)
    , m_durationSeconds(durationSeconds)
    , m_format(std::move(format))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_value(from)
{
    setTextFormat(Qt::PlainText);
    // The format is called right here, so it must not be an empty function.
    setText(m_format(m_value));
}

CountingStat::~CountingStat() = default;

void CountingStat::setTo(double to)
{
    // The same target again leaves a running count undisturbed.
    if (to == m_to)
        return;
    m_to = to;
    if (!m_hasBeenShown)
        return;
    // Starting from the value on screen keeps the number from jumping when a count is interrupted.
    m_from = m_value;
    start();
}

void CountingStat::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    // Counts once: coming back on screen later shows the figure it reached.
    if (m_hasBeenShown)
        return;
    m_hasBeenShown = true;
    start();
}

void CountingStat::start()
{
    m_startedAt = m_clock.monotonic();
    // A count already running keeps its ticker; only its start time moves.
    if (!m_ticker)
        m_ticker = m_scheduler.repeating(tickInterval, [this] { tick(); });
}

void CountingStat::tick()
{
    const double elapsed = std::chrono::duration<double>(m_clock.monotonic() - m_startedAt).count();
    // A duration of zero, below zero or not a number ends at the first tick.
    double t = m_durationSeconds > 0 ? std::min(elapsed / m_durationSeconds, 1.0) : 1.0;
    if (std::isnan(t))
        t = 1;
    if (t >= 1) {
        m_ticker.reset();
        // Sets the target itself, so the count ends on it without rounding error.
        setValue(m_to);
        return;
    }
    const double remaining = 1 - t;
    // Fast at first, then slowing: from 0 to 200 at half time, 1 - 0.125 = 0.875 gives 175.
    setValue(m_from + (1 - remaining * remaining * remaining) * (m_to - m_from));
}

void CountingStat::setValue(double value)
{
    m_value = value;
    setText(m_format(value));
}
