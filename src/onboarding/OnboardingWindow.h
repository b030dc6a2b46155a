#pragma once

#include "onboarding/OnboardingView.h"

#include <QWidget>

// The first-run window: "Welcome to Tamso Rorev", 680 × 720 and not
// resizable, with only a close button in the window manager's title bar, on
// the paper with its grain. Built once; closing only hides it, so the next
// showing finds the same page and state.
class OnboardingWindow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize windowSize {680, 720};

    explicit OnboardingWindow(OnboardingView::Dependencies dependencies, QWidget* parent = nullptr);
    ~OnboardingWindow() override;

    OnboardingView& view() const { return *m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    OnboardingView* m_view;
};
