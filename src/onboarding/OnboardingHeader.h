#pragma once

#include <QWidget>

class Clock;
class OnboardingProgress;
class QLabel;
class QVBoxLayout;
class Scheduler;
class TamsoHeadline;
class TamsoLabel;

// The top of the onboarding window, on the gold mesh: the mark, the page's
// title and subtitle, the counter ("2/5") and the progress bars.
class OnboardingHeader final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QMargins padding {24, 22, 24, 22};
    static constexpr qreal meshWash = 0.34;

    OnboardingHeader(int step, const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    void setStep(int step);

    TamsoHeadline* headline() const { return m_headline; }
    TamsoLabel* subtitle() const { return m_subtitle; }
    QLabel* counter() const { return m_counter; }
    OnboardingProgress* progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showTexts(int step);

    QVBoxLayout* m_words;
    TamsoHeadline* m_headline = nullptr;
    TamsoLabel* m_subtitle;
    QLabel* m_counter;
    OnboardingProgress* m_progress;
};
