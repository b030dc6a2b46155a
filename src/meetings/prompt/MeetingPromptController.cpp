/*
 * Runs one prompt at a time through the model and a panel made on first use. show() replaces the
 * model's spec, presents the panel and may schedule a time-out; answer(), withdraw() and the
 * time-out each clear the spec and dismiss the panel. The show counter ties a time-out or a
 * withdrawal to the prompt it was meant for.
 */
#include "meetings/prompt/MeetingPromptController.h"

#include "meetings/prompt/FloatingPanel.h"
#include "meetings/prompt/MeetingPromptView.h"
#include "overlay/PanelWindow.h"
#include "platform/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>

MeetingPromptController::MeetingPromptController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_model(m_dependencies.context.clock)
{
    connect(&m_model, &MeetingPromptModel::specChanged, this, &MeetingPromptController::specChanged);
}

MeetingPromptController::~MeetingPromptController() = default;

FloatingPanel& MeetingPromptController::panel()
{
    if (!m_floating) {
        m_floating = std::make_unique<FloatingPanel>(FloatingPanel::Dependencies {
            .window = m_dependencies.makeWindow(m_model, *this),
            .size = [this] { return MeetingPromptView::panelSize(m_model.spec()); },
            .context = m_dependencies.context,
        });
    }
    return *m_floating;
}

void MeetingPromptController::show(MeetingPromptSpec spec)
{
    m_timeout.reset();
    const std::optional<double> timeout = spec.timeout;
    // The time-out task keeps this number: if prompt 5 has replaced prompt 4, the task of 4 finds
    // 5 open and returns.
    const quint64 number = ++m_shown;
    // Set before the panel is presented, because the panel's size callback reads the spec from the
    // model.
    m_model.setSpec(std::move(spec));
    panel().present(m_model, FloatingPanel::Placement::TopCenter);
    if (!timeout || !std::isfinite(*timeout))
        return;
    // Clamped before rounding, so the product fits a long long: -3 gives 0 ms and 2.5 gives 2500
    // ms.
    const auto delay = std::chrono::milliseconds(std::llround(std::clamp(*timeout, 0.0, 1e9) * 1000));
    m_timeout = m_dependencies.context.scheduler.singleShot(delay, [this, number] {
        if (openPrompt() != number)
            return;
        const std::function<void()> onTimeout = m_model.spec()->onTimeout;
        // The task that runs this stays until the next show.
        m_model.setSpec(std::nullopt);
        panel().dismiss(m_model);
        if (onTimeout)
            onTimeout();
    });
}

void MeetingPromptController::answer(bool primary)
{
    if (!m_model.spec())
        return;
    // A copy, since close() empties the model's spec and the actions with it.
    const MeetingPromptSpec answered = *m_model.spec();
    close();
    // Closed first: an action may show the next prompt at once.
    const std::function<void()>& action = primary ? answered.onPrimary : answered.onSecondary;
    if (action)
        action();
}

void MeetingPromptController::withdraw(quint64 number)
{
    if (openPrompt() == number)
        close();
}

std::optional<quint64> MeetingPromptController::openPrompt() const
{
    return m_model.spec() ? std::optional(m_shown) : std::nullopt;
}

void MeetingPromptController::close()
{
    m_timeout.reset();
    m_model.setSpec(std::nullopt);
    panel().dismiss(m_model);
}
