#include "overlay/CaretGlowWindow.h"

#include "overlay/CaretGlowView.h"
#include "overlay/FloatingWindow.h"

#include <QVBoxLayout>

CaretGlowWindow::CaretGlowWindow(CaretGlowModel& model, const Clock& clock, Scheduler& scheduler)
    : QWidget(nullptr, FloatingWindow::flags() | Qt::WindowTransparentForInput)
    , m_view(new CaretGlowView(model, clock, scheduler, this))
{
    FloatingWindow::prepare(*this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &CaretGlowView::drawnRegionChanged, this, &CaretGlowWindow::followDrawnRegion);
}

CaretGlowWindow::~CaretGlowWindow() = default;

QRect CaretGlowWindow::frame() const
{
    return geometry();
}

void CaretGlowWindow::setFrame(const QRect& frame)
{
    setGeometry(frame);
}

void CaretGlowWindow::orderFront(bool compositing)
{
    m_compositing = compositing;
    m_view->setCompositing(compositing);
    if (compositing)
        clearMask();
    else
        followDrawnRegion();
    show();
    raise();
}

void CaretGlowWindow::orderOut()
{
    hide();
}

void CaretGlowWindow::followDrawnRegion()
{
    if (!m_compositing)
        FloatingWindow::maskTo(*this, m_view->drawnRegion());
}
