#pragma once

#include "meetings/prompt/MeetingPromptView.h"
#include "overlay/FloatingWindow.h"

// The prompt card's window: a floating card's window, so a click on an answer
// leaves the keyboard with the application the user was in.
class MeetingPromptWindow final : public FloatingWindow
{
    Q_OBJECT

public:
    explicit MeetingPromptWindow(MeetingPromptView::Dependencies dependencies);
    ~MeetingPromptWindow() override;

    MeetingPromptView& view() { return *m_view; }

protected:
    void setViewCompositing(bool compositing) override;
    QRegion viewDrawnRegion() const override;

private:
    MeetingPromptView* m_view;
};
