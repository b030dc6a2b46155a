/*
 * Hosts the card's view and links it to the window: moves and left-button releases go to the
 * callbacks that are set, compositing and the drawn region to and from the view.
 */
#include "overlay/RecordingPanelWindow.h"

#include <QMouseEvent>
#include <QWindow>

RecordingPanelWindow::RecordingPanelWindow(DictationOverlayView::Dependencies dependencies)
    : m_view(new DictationOverlayView(std::move(dependencies), this))
{
    host(m_view);
    connect(m_view, &DictationOverlayView::drawnRegionChanged, this, &RecordingPanelWindow::followDrawnRegion);
    // The release ends a drag wherever it happens over the window, buttons included.
    winId();
    // windowHandle() is null until winId() has created the native window, so the filter can go on
    // only after that call.
    windowHandle()->installEventFilter(this);
}

RecordingPanelWindow::~RecordingPanelWindow() = default;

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
    // The release is only observed: the base filter returns false, so it still reaches the widget
    // under the pointer.
    return QWidget::eventFilter(watched, event);
}

void RecordingPanelWindow::setViewCompositing(bool compositing)
{
    m_view->setCompositing(compositing);
}

QRegion RecordingPanelWindow::viewDrawnRegion() const
{
    return m_view->drawnRegion();
}
