#include "overlay/RecordingPanelWindow.h"

#include "overlay/FloatingWindow.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

RecordingPanelWindow::RecordingPanelWindow(DictationOverlayView::Dependencies dependencies)
    : QWidget(nullptr, FloatingWindow::flags())
    , m_view(new DictationOverlayView(std::move(dependencies), this))
{
    FloatingWindow::prepare(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &DictationOverlayView::drawnRegionChanged, this, &RecordingPanelWindow::followDrawnRegion);
    // The release ends a drag wherever it happens over the window, buttons included.
    winId();
    windowHandle()->installEventFilter(this);
}

RecordingPanelWindow::~RecordingPanelWindow() = default;

QRect RecordingPanelWindow::frame() const
{
    return geometry();
}

void RecordingPanelWindow::setFrame(const QRect& frame)
{
    setGeometry(frame);
}

void RecordingPanelWindow::orderFront(bool compositing)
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

void RecordingPanelWindow::orderOut()
{
    hide();
}

void RecordingPanelWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (moved)
        moved();
}

bool RecordingPanelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && leftMouseUp) {
        leftMouseUp();
    }
    return QWidget::eventFilter(watched, event);
}

void RecordingPanelWindow::followDrawnRegion()
{
    if (!m_compositing)
        FloatingWindow::maskTo(*this, m_view->drawnRegion());
}
