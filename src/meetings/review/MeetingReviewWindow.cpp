/*
 * Hosts one meeting view at a time in a column without margins and swaps the whole view when
 * another meeting is shown. The dependencies are kept to build each view, so the objects they
 * refer to must outlive the window.
 */
#include "meetings/review/MeetingReviewWindow.h"

#include "design/TamsoGrain.h"
#include "design/TamsoPalette.h"
#include "design/TextColour.h"
#include "meetings/review/MeetingReviewTexts.h"

#include <QCloseEvent>
#include <QPainter>
#include <QVBoxLayout>

MeetingReviewWindow::MeetingReviewWindow(MeetingReviewView::Dependencies dependencies, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_dependencies(std::move(dependencies))
{
    setWindowTitle(MeetingReviewTexts::title.toString());
    resize(defaultSize);
    setMinimumSize(smallestSize);
    setTextColour(*this, TamsoPalette::ink());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

MeetingReviewWindow::~MeetingReviewWindow() = default;

void MeetingReviewWindow::showMeeting(const QUuid& meetingId)
{
    auto* view = new MeetingReviewView(m_dependencies, meetingId, this);
    layout()->addWidget(view);
    // The old view is hidden at once, but deleteLater keeps it alive until control returns to the
    // event loop, so its code still on the stack stays valid.
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
}

void MeetingReviewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TamsoGrain::paintWindowPaper(painter, rect());
}

void MeetingReviewWindow::closeEvent(QCloseEvent* event)
{
    // Kept for the next meeting.
    hide();
    event->ignore();
}

// ActivationChange comes on losing activation too, hence the isActiveWindow test.
void MeetingReviewWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A movie removed while the window was in the back no longer shows.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_view)
        m_view->refresh();
}
