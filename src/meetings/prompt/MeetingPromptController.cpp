#include "meetings/prompt/MeetingPromptController.h"

#include "platform/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>

MeetingPromptController::MeetingPromptController(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

MeetingPromptController::~MeetingPromptController() = default;

void MeetingPromptController::show(MeetingPromptSpec spec)
{
    m_timeout.reset();
    const std::optional<double> timeout = spec.timeout;
    m_spec = std::move(spec);
    const quint64 number = ++m_shown;
    emit specChanged();
    if (!timeout || !std::isfinite(*timeout))
        return;
    const auto delay = std::chrono::milliseconds(std::llround(std::clamp(*timeout, 0.0, 1e9) * 1000));
    m_timeout = m_scheduler.singleShot(delay, [this, number] {
        if (openPrompt() != number)
            return;
        const std::function<void()> onTimeout = m_spec->onTimeout;
        // The task that runs this stays until the next show.
        m_spec.reset();
        emit specChanged();
        if (onTimeout)
            onTimeout();
    });
}

void MeetingPromptController::answer(bool primary)
{
    if (!m_spec)
        return;
    const MeetingPromptSpec answered = *m_spec;
    close();
    // Closed first: an action may show the next prompt at once.
    const std::function<void()>& action = primary ? answered.onPrimary : answered.onSecondary;
    if (action)
        action();
}

std::optional<quint64> MeetingPromptController::openPrompt() const
{
    return m_spec ? std::optional(m_shown) : std::nullopt;
}

void MeetingPromptController::close()
{
    m_timeout.reset();
    m_spec.reset();
    emit specChanged();
}
