/*
 * Hosts the view and links it to the floating window: compositing changes go down to the view, and
 * its region changes trigger followDrawnRegion(), with viewDrawnRegion() supplying the shape.
 */
#include "meetings/prompt/MeetingPromptWindow.h"

MeetingPromptWindow::MeetingPromptWindow(MeetingPromptView::Dependencies dependencies)
    : m_view(new MeetingPromptView(dependencies, this))
{
    host(m_view);
    connect(m_view, &MeetingPromptView::drawnRegionChanged, this, &MeetingPromptWindow::followDrawnRegion);
}

MeetingPromptWindow::~MeetingPromptWindow() = default;

void MeetingPromptWindow::setViewCompositing(bool compositing)
{
    m_view->setCompositing(compositing);
}

QRegion MeetingPromptWindow::viewDrawnRegion() const
{
    return m_view->drawnRegion();
}
