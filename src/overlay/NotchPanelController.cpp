#include "overlay/NotchPanelController.h"

#include "overlay/OverlayModel.h"
#include "platform/Clock.h"

#include <algorithm>

NotchPanelController::NotchPanelController(OverlayModel& model, const Clock& clock, Scheduler& scheduler)
    : m_model(model)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
}

NotchPanelController::~NotchPanelController() = default;

void NotchPanelController::show()
{
    m_requests.append(Request {Request::Show});
    m_visible = true;
    m_model.setRevealStart(m_clock.now());
    m_model.setIsShowing(true);
}

void NotchPanelController::hide(Scheduler::Duration delay)
{
    m_requests.append(Request {Request::Hide, delay});
    schedule(delay, [this] {
        m_model.setRevealStart(m_clock.now());
        m_model.setIsShowing(false);
        schedule(withdrawal, [this] {
            if (!m_model.isShowing())
                m_visible = false;
        });
    });
}

void NotchPanelController::schedule(Scheduler::Duration delay, Scheduler::Callback callback)
{
    std::erase_if(m_pending, [](const auto& task) { return !task->isActive(); });
    m_pending.push_back(m_scheduler.singleShot(delay, std::move(callback)));
}
