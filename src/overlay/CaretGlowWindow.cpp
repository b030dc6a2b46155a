/*
 * Hosts a CaretGlowView in a floating window that takes no input. The window answers its base
 * class's compositing and region hooks from the view, and passes the view's region changes to the
 * inherited followDrawnRegion().
 */
#include "overlay/CaretGlowWindow.h"

#include "overlay/CaretGlowView.h"

CaretGlowWindow::CaretGlowWindow(CaretGlowModel& model, const Clock& clock, Scheduler& scheduler)
    : FloatingWindow(Qt::WindowTransparentForInput)
    , m_view(new CaretGlowView(model, clock, scheduler, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    host(m_view);
    connect(m_view, &CaretGlowView::drawnRegionChanged, this, &CaretGlowWindow::followDrawnRegion);
}

CaretGlowWindow::~CaretGlowWindow() = default;

void CaretGlowWindow::setViewCompositing(bool compositing)
{
    m_view->setCompositing(compositing);
}

QRegion CaretGlowWindow::viewDrawnRegion() const
{
    return m_view->drawnRegion();
}
