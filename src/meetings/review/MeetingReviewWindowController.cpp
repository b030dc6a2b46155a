#include "meetings/review/MeetingReviewWindowController.h"

#include "design/PlaceholderWindow.h"
#include "design/WindowPlacement.h"

using namespace Qt::StringLiterals;

MeetingReviewWindowController::MeetingReviewWindowController() = default;

MeetingReviewWindowController::~MeetingReviewWindowController() = default;

void MeetingReviewWindowController::show(const QUuid&)
{
    QWidget* shown = window();
    if (!shown->isVisible())
        WindowPlacement::centre(*shown);
    WindowPlacement::bringToFront(*shown);
}

QWidget* MeetingReviewWindowController::window()
{
    if (!m_window)
        m_window = std::make_unique<PlaceholderWindow>(u"Meeting"_s);
    return m_window.get();
}
