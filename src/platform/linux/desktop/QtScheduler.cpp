#include "platform/linux/desktop/QtScheduler.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

using namespace std::chrono_literals;

class QtScheduledTask final : public ScheduledTask
{
public:
    QtScheduledTask(Scheduler::Duration interval, bool repeating, Scheduler::Callback callback)
        : m_callback(std::make_shared<Scheduler::Callback>(std::move(callback)))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(!repeating);
        m_timer.setInterval(interval);
        // The callback may destroy this task (and the timer with it) while it runs:
        // the connection holds its own reference, and nothing here touches `this`.
        QObject::connect(&m_timer, &QTimer::timeout, [callback = m_callback] {
            const auto running = callback;
            (*running)();
        });
        m_timer.start();
    }

    // The timer stops with its destruction, so nothing fires after the handle is gone.
    ~QtScheduledTask() override = default;

    void cancel() override { m_timer.stop(); }
    // A single-shot timer stops itself before it emits, so a fired task is inactive.
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::shared_ptr<Scheduler::Callback> m_callback;
};

} // namespace

namespace {

// QTimer keeps its interval in an int of milliseconds (about 24 days).
Scheduler::Duration timerInterval(Scheduler::Duration wanted, Scheduler::Duration smallest)
{
    return std::clamp(wanted, smallest, Scheduler::Duration(std::numeric_limits<int>::max()));
}

} // namespace

std::unique_ptr<ScheduledTask> QtScheduler::singleShot(Duration delay, Callback callback)
{
    return std::make_unique<QtScheduledTask>(timerInterval(delay, 0ms), false, std::move(callback));
}

std::unique_ptr<ScheduledTask> QtScheduler::repeating(Duration interval, Callback callback)
{
    // A zero interval would fire on every pass of the event loop and starve it;
    // like the virtual clock, repeat at most every millisecond.
    return std::make_unique<QtScheduledTask>(timerInterval(interval, 1ms), true, std::move(callback));
}
