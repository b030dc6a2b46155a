#pragma once

#include "meetings/review/MeetingReviewView.h"

#include <QWidget>

// The review window: 720 × 780 at first, never under 620 × 520, titled
// "Meeting", on the paper with its grain. It shows one meeting at a time, in
// a view made afresh for each; closing only hides it.
class MeetingReviewWindow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize {720, 780};
    static constexpr QSize smallestSize {620, 520};

    explicit MeetingReviewWindow(MeetingReviewView::Dependencies dependencies, QWidget* parent = nullptr);
    ~MeetingReviewWindow() override;

    // Puts a new view of `meetingId` in place of the one before.
    void showMeeting(const QUuid& meetingId);
    // None before the first meeting.
    MeetingReviewView* view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MeetingReviewView::Dependencies m_dependencies;
    MeetingReviewView* m_view = nullptr;
};
