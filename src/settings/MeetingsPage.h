#pragma once

#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ClampedPlainText;
class ElidedLabel;
class MeetingRow;
class QVBoxLayout;
class SettingsView;
class TamsoButton;
class TamsoLabel;
class TamsoScrambleButton;
class TamsoToggleRow;

// The Meetings page: recording a meeting by hand, the five meeting options,
// the next booked meeting and the month's meeting time while an account is
// linked, and the twelve newest recorded meetings. It keeps nothing of its
// own: every change the settings, the account, the recorder, the meeting
// store, the appointments sync and the usage publish is shown in place while
// the page is on screen, and all of it is read again when the page comes back.
class MeetingsPage final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int recentLimit = 12;

    explicit MeetingsPage(SettingsView& view, QWidget* parent = nullptr);
    ~MeetingsPage() override;

    // The record card: one button that records or stops, the square shown
    // while recording, and the hint or the recording's title.
    TamsoButton* recordButton() const { return m_recordButton; }
    QWidget* recordingMark() const { return m_recordingMark; }
    ElidedLabel* recordLine() const { return m_recordLine; }

    TamsoToggleRow* autoDetectRow() const { return m_autoDetect; }
    TamsoToggleRow* recordScreenRow() const { return m_recordScreen; }
    TamsoToggleRow* autoAnalyzeRow() const { return m_autoAnalyze; }
    TamsoToggleRow* calendarSyncRow() const { return m_calendarSync; }
    TamsoToggleRow* desktopCalendarRow() const { return m_desktopCalendar; }

    // Present only while linked and syncing.
    QWidget* bookingRow() const { return m_bookingRow; }
    ClampedPlainText* bookingLine() const { return m_bookingLine; }
    TamsoScrambleButton* refreshButton() const { return m_refresh; }
    // Present only while linked.
    QWidget* budgetRow() const { return m_budgetRow; }
    QWidget* budgetBar() const { return m_budgetBar; }
    TamsoLabel* budgetLine() const { return m_budgetLine; }

    // Present only while nothing is recorded.
    TamsoLabel* nothingRecorded() const { return m_nothingRecorded; }
    // The recent meetings as they stand, newest first.
    const QList<MeetingRow*>& meetingRows() const { return m_rows; }

    // How many calendar access requests the page has seen answered.
    int calendarAccessChanged() const { return m_calendarAccessChanged; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeMeetingsSection();
    QWidget* makeRecentSection();
    void pressRecord();
    void setDesktopCalendar(bool on);
    QCoro::Task<> requestCalendarAccess();
    QCoro::Task<> refreshUsage();
    // Each follows its part of the shared state; only while on screen.
    void followAll();
    void followRecorder();
    void followSettings();
    void followAppointments();
    void followUsage();
    void followMeetings();
    bool following() const;

    SettingsView& m_view;
    int m_calendarAccessChanged = 0;
    // One per showing: a refresh answered after the page was left does nothing here.
    quint64 m_showing = 0;

    TamsoButton* m_recordButton = nullptr;
    QWidget* m_recordingMark = nullptr;
    ElidedLabel* m_recordLine = nullptr;
    TamsoToggleRow* m_autoDetect = nullptr;
    TamsoToggleRow* m_recordScreen = nullptr;
    TamsoToggleRow* m_autoAnalyze = nullptr;
    TamsoToggleRow* m_calendarSync = nullptr;
    TamsoToggleRow* m_desktopCalendar = nullptr;
    QWidget* m_bookingRow = nullptr;
    ClampedPlainText* m_bookingLine = nullptr;
    TamsoScrambleButton* m_refresh = nullptr;
    QWidget* m_budgetRow = nullptr;
    QWidget* m_budgetBar = nullptr;
    TamsoLabel* m_budgetLine = nullptr;
    TamsoLabel* m_nothingRecorded = nullptr;
    QWidget* m_recentList = nullptr;
    QVBoxLayout* m_recentColumn = nullptr;
    QList<MeetingRow*> m_rows;
};
