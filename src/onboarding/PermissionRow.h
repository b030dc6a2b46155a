#pragma once

#include <QWidget>

class Clock;
class QLabel;
class QRandomGenerator;
class Scheduler;
class TamsoCheckMark;
class TamsoEmptyMark;
class TamsoScrambleButton;

// One permission on onboarding's permissions page: a mark, the title over
// its detail, and at the end "Allowed" once granted, else "Allow", whose
// press is the row's request (allowClicked), with the row's other way to a
// grant, if it has one, under it.
class PermissionRow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 70;
    static constexpr int inset = 18;
    static constexpr int spacing = 14;
    static constexpr qreal markSize = 16;
    // Between "Allow" and what lies under it.
    static constexpr int actionSpacing = 2;

    PermissionRow(const QString& title, const QString& detail, const Clock& clock, Scheduler& scheduler,
                  QRandomGenerator& random, QWidget* parent = nullptr);

    bool isGranted() const { return m_granted; }
    void setGranted(bool granted);

    // Puts `button` under "Allow", both at the row's end, shown while "Allow"
    // is: stacked, not beside it, so the detail keeps the row's width.
    void addUnderAllow(QWidget* button);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    TamsoCheckMark* checkMark() const { return m_check; }
    TamsoEmptyMark* emptyMark() const { return m_empty; }
    QLabel* allowedLabel() const { return m_allowed; }
    TamsoScrambleButton* allowButton() const { return m_allow; }

signals:
    void allowClicked();

private:
    bool m_granted = false;
    QLabel* m_title;
    QLabel* m_detail;
    TamsoCheckMark* m_check;
    TamsoEmptyMark* m_empty;
    QLabel* m_allowed;
    QWidget* m_actions;
    TamsoScrambleButton* m_allow;
    QWidget* m_underAllow = nullptr;
};
