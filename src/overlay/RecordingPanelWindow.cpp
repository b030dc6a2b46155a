#include "overlay/RecordingPanelWindow.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

RecordingPanelWindow::RecordingPanelWindow(DictationOverlayView::Dependencies dependencies)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::X11BypassWindowManagerHint)
    , m_view(new DictationOverlayView(std::move(dependencies), this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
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
    if (m_compositing)
        return;
    // Without a compositor the see-through parts would be black: show only
    // what is drawn. An empty mask would mean none at all, so a window with
    // nothing drawn yet keeps a single pixel of its margin.
    const QRegion drawn = m_view->drawnRegion();
    setMask(drawn.isEmpty() ? QRegion(0, 0, 1, 1) : drawn);
}
