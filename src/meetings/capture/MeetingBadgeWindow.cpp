/*
 * Creates the badge's view, hosts it in the floating window, follows its drawn region as that
 * changes, and answers the window's compositing and region calls from it.
 */
#include "meetings/capture/MeetingBadgeWindow.h"

MeetingBadgeWindow::MeetingBadgeWindow(MeetingBadgeView::Dependencies dependencies)
    : m_view(new MeetingBadgeView(dependencies, this))
{
    host(m_view);
    connect(m_view, &MeetingBadgeView::drawnRegionChanged, this, &MeetingBadgeWindow::followDrawnRegion);
}

MeetingBadgeWindow::~MeetingBadgeWindow() = default;

void MeetingBadgeWindow::setViewCompositing(bool compositing)
{
    m_view->setCompositing(compositing);
}

QRegion MeetingBadgeWindow::viewDrawnRegion() const
{
    return m_view->drawnRegion();
}
