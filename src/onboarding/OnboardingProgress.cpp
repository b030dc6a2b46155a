/*
 * Paints a row of bars whose colours are animated one by one. setStep() gives the bars new target
 * colours, the running animations ask for repaints, and paintEvent() draws whatever colours hold
 * at that moment.
 */
#include "onboarding/OnboardingProgress.h"

#include "design/EaseOut.h"
#include "design/TamsoAccessibility.h"
#include "design/TamsoPalette.h"

#include <QPainter>

#include <cmath>

OnboardingProgress::OnboardingProgress(int count, int step, const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(int(std::ceil(barHeight)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hideFromAssistiveTools(*this);
    for (int index = 0; index < count; ++index)
        m_fills.push_back(
            std::make_unique<AnimatedValue<QColor>>(fillFor(index, step), clock, scheduler, [this] { update(); }));
}

OnboardingProgress::~OnboardingProgress() = default;

QColor OnboardingProgress::fillFor(int index, int step)
{
    // With step 1 of five pages, bars 0 and 1 are forest and bars 2 to 4 are faint.
    return index <= step ? TamsoPalette::forest() : TamsoPalette::alpha8();
}

void OnboardingProgress::setStep(int step)
{
    for (int index = 0; index < count(); ++index)
        m_fills[index]->animateTo(fillFor(index, step), EaseOut {fillSeconds});
}

QRectF OnboardingProgress::barRect(int index) const
{
    // The gaps lie between the bars only: at a width of 216, five bars get (216 - 4 × 4) / 5 = 40
    // each, and bar 2 starts at 88.
    const qreal width = (qreal(this->width()) - barSpacing * (count() - 1)) / count();
    return QRectF(index * (width + barSpacing), 0, width, barHeight);
}

QColor OnboardingProgress::barColour(int index) const
{
    return m_fills.at(index)->value();
}

QSize OnboardingProgress::sizeHint() const
{
    return QSize(count() * 24, int(std::ceil(barHeight)));
}

void OnboardingProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int index = 0; index < count(); ++index)
        painter.fillRect(barRect(index), barColour(index));
}
