#pragma once

#include "meetings/review/MeetingReviewView.h"
#include "platform/SharedInstance.h"

#include <QUuid>

#include <memory>

class MeetingReviewWindow;

// The meeting review window as the rest of the app reaches it: one window,
// made on first use and kept for the process; closing it only hides it.
class MeetingReviewWindowController : public SharedInstance<MeetingReviewWindowController>
{
public:
    explicit MeetingReviewWindowController(MeetingReviewView::Dependencies dependencies);
    ~MeetingReviewWindowController();
    Q_DISABLE_COPY_MOVE(MeetingReviewWindowController)

    // Shows the stored meeting `meetingId` in place of any other: where the
    // window stands when it is on screen, centred when it was not, and in front.
    void show(const QUuid& meetingId);
    MeetingReviewWindow* window();

private:
    MeetingReviewView::Dependencies m_dependencies;
    std::unique_ptr<MeetingReviewWindow> m_window;
};
