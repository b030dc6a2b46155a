#pragma once

#include "platform/Scheduler.h"

#include <QList>

#include <memory>
#include <vector>

class Clock;
class OverlayModel;

// The recording panel's controller as the dictation controller drives it: show
// it, and withdraw it after a delay. This one keeps only the panel's
// visibility in the model and the requests it had; the floating window comes
// with the panel itself. That window must never take the keyboard focus, or
// the keys typed into the user's application would land in it.
class NotchPanelController
{
public:
    // The hide's withdrawal runs this long before the window would be ordered out.
    static constexpr Scheduler::Duration withdrawal {470};

    struct Request
    {
        enum Kind { Show, Hide } kind;
        Scheduler::Duration after {0}; // for Hide

        friend bool operator==(const Request&, const Request&) = default;
    };

    NotchPanelController(OverlayModel& model, const Clock& clock, Scheduler& scheduler);
    ~NotchPanelController();

    // Starts the reveal: `revealStart` now, then `isShowing` true.
    void show();
    // After `delay`, starts the withdrawal (`revealStart` now, then `isShowing`
    // false) whatever happened meanwhile: a show before that is undone. Never
    // cancelled by the caller.
    void hide(Scheduler::Duration delay);

    // Whether the window would be on screen: from a show until a withdrawal
    // that no show interrupted has run its course.
    bool isVisible() const { return m_visible; }
    const QList<Request>& requests() const { return m_requests; }

private:
    void schedule(Scheduler::Duration delay, Scheduler::Callback callback);

    OverlayModel& m_model;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    bool m_visible = false;
    QList<Request> m_requests;
    // Dropped with the controller, so nothing runs after it is gone.
    std::vector<std::unique_ptr<ScheduledTask>> m_pending;
};
