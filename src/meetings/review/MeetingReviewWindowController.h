#pragma once

#include "platform/SharedInstance.h"

#include <QUuid>
#include <QWidget>

#include <memory>

// The meeting review window as the rest of the app reaches it: one window,
// made on first use and kept for the process; closing it only hides it. The
// window itself is not built yet: a placeholder titled "Meeting" stands in.
class MeetingReviewWindowController : public SharedInstance<MeetingReviewWindowController>
{
public:
    MeetingReviewWindowController();
    ~MeetingReviewWindowController();
    Q_DISABLE_COPY_MOVE(MeetingReviewWindowController)

    // Shows the stored meeting `meetingId`, in place of any other.
    void show(const QUuid& meetingId);
    QWidget* window();

private:
    std::unique_ptr<QWidget> m_window;
};
