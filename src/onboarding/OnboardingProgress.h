#pragma once

#include "design/AnimatedValue.h"

#include <QWidget>

#include <memory>
#include <vector>

// The header's progress: one thin bar per page sharing the width, the bars up
// to the current page filled in forest, the rest faint; a new step eases the
// fills over. Decoration only: assistive tools read the counter beside it.
class OnboardingProgress final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal barHeight = 2;
    static constexpr qreal barSpacing = 4;
    static constexpr double fillSeconds = 0.3;

    OnboardingProgress(int count, int step, const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);
    ~OnboardingProgress() override;

    int count() const { return int(m_fills.size()); }
    // Moves the fills to `step`.
    void setStep(int step);

    QRectF barRect(int index) const;
    // The fill shown now, moving while an animation runs.
    QColor barColour(int index) const;
    static QColor fillFor(int index, int step);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Each bar's value keeps its own ticker, bound to its address.
    std::vector<std::unique_ptr<AnimatedValue<QColor>>> m_fills;
};
