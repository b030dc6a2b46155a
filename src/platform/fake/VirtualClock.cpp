#include "platform/fake/VirtualClock.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {
// Due time, then scheduling order for ties.
using Key = std::pair<std::chrono::milliseconds, quint64>;
} // namespace

struct VirtualClock::Entry
{
    Callback callback;
    std::chrono::milliseconds interval {0}; // zero for a single shot
    Key key; // where the entry is queued while it is active
    bool active = true;
};

// Holds the queue weakly: a handle may outlive its clock in a test's teardown.
class VirtualClock::Task final : public ScheduledTask
{
public:
    using Queue = std::map<Key, std::shared_ptr<Entry>>;

    Task(std::weak_ptr<Queue> queue, std::shared_ptr<Entry> entry)
        : m_queue(std::move(queue))
        , m_entry(std::move(entry))
    {
    }
    ~Task() override { cancel(); }

    void cancel() override
    {
        if (!m_entry->active)
            return;
        m_entry->active = false;
        if (const auto queue = m_queue.lock())
            queue->erase(m_entry->key);
    }
    bool isActive() const override { return m_entry->active; }

private:
    std::weak_ptr<Queue> m_queue;
    std::shared_ptr<Entry> m_entry;
};

VirtualClock::VirtualClock(QDateTime start)
    : m_wallStart(std::move(start))
    , m_queue(std::make_shared<Task::Queue>())
{
}

VirtualClock::~VirtualClock()
{
    for (auto& [key, entry] : *m_queue)
        entry->active = false;
}

QDateTime VirtualClock::now() const
{
    return m_wallStart.addMSecs(m_elapsed.count());
}

std::chrono::nanoseconds VirtualClock::monotonic() const
{
    return m_elapsed;
}

std::unique_ptr<ScheduledTask> VirtualClock::singleShot(Duration delay, Callback callback)
{
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    entry->key = {m_elapsed + std::max(delay, Duration::zero()), m_nextSequence++};
    m_queue->emplace(entry->key, entry);
    return std::make_unique<Task>(m_queue, std::move(entry));
}

std::unique_ptr<ScheduledTask> VirtualClock::repeating(Duration interval, Callback callback)
{
    // A zero interval would repeat forever within one advance(); 1 ms is the
    // smallest step, as with the real scheduler.
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    entry->interval = std::max(interval, Duration(1ms));
    entry->key = {m_elapsed + entry->interval, m_nextSequence++};
    m_queue->emplace(entry->key, entry);
    return std::make_unique<Task>(m_queue, std::move(entry));
}

void VirtualClock::advance(std::chrono::milliseconds by)
{
    const auto target = m_elapsed + std::max(by, 0ms);
    // Callbacks may add or cancel entries, so take the earliest one afresh each time.
    while (!m_queue->empty() && m_queue->begin()->first.first <= target) {
        const auto first = m_queue->begin();
        // The local reference keeps the callback alive if it destroys its own handle.
        const std::shared_ptr<Entry> entry = first->second;
        m_queue->erase(first);
        m_elapsed = std::max(m_elapsed, entry->key.first);
        if (entry->interval > 0ms) {
            // Queued again before the call, so that cancelling from inside it works.
            entry->key = {entry->key.first + entry->interval, m_nextSequence++};
            m_queue->emplace(entry->key, entry);
        } else {
            entry->active = false;
        }
        entry->callback();
    }
    m_elapsed = target;
}

void VirtualClock::setWallTime(const QDateTime& wall)
{
    m_wallStart = wall.addMSecs(-m_elapsed.count());
}

int VirtualClock::pendingCount() const
{
    return int(m_queue->size());
}
