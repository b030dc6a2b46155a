/*
 * Makes the one window on first request, then reuses it, handing over the meeting before the
 * window is placed and raised.
 */
#include "meetings/review/MeetingReviewWindowController.h"

#include "design/WindowPlacement.h"
#include "meetings/review/MeetingReviewWindow.h"

MeetingReviewWindowController::MeetingReviewWindowController(MeetingReviewView::Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

MeetingReviewWindowController::~MeetingReviewWindowController() = default;

void MeetingReviewWindowController::show(const QUuid& meetingId)
{
    MeetingReviewWindow* shown = window();
    shown->showMeeting(meetingId);
    // Asked before bringToFront, after which a hidden window would already count as visible and
    // miss being centred.
    if (!shown->isVisible())
        WindowPlacement::centre(*shown);
    WindowPlacement::bringToFront(*shown);
}

MeetingReviewWindow* MeetingReviewWindowController::window()
{
    if (!m_window)
        m_window = std::make_unique<MeetingReviewWindow>(m_dependencies);
    return m_window.get();
}
