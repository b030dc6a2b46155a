#pragma once

#include "meetings/capture/MeetingBadgeView.h"
#include "overlay/FloatingWindow.h"

// The recording badge's window: a floating card's window, so "Stop" can be
// pressed without taking the keyboard from the application the user is in.
class MeetingBadgeWindow final : public FloatingWindow
{
    Q_OBJECT

public:
    explicit MeetingBadgeWindow(MeetingBadgeView::Dependencies dependencies);
    ~MeetingBadgeWindow() override;

    MeetingBadgeView& view() { return *m_view; }

protected:
    void setViewCompositing(bool compositing) override;
    QRegion viewDrawnRegion() const override;

private:
    MeetingBadgeView* m_view;
};
