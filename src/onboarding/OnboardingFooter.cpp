/*
 * Lays out the back button at the left and three candidate primary buttons at the right, all made
 * once and kept. showState() picks the primary button by visibility instead of relabelling a
 * single one. Both continue buttons raise the same signal, so a listener does not learn which was
 * pressed.
 */
#include "onboarding/OnboardingFooter.h"

#include "design/TamsoButton.h"
#include "design/TamsoScrambleButton.h"
#include "onboarding/OnboardingTexts.h"

#include <QHBoxLayout>

namespace {

constexpr TamsoSolidButtonStyle primaryStyle {.fullWidth = false, .height = 30, .large = true};

} // namespace

OnboardingFooter::OnboardingFooter(const Clock& clock, Scheduler& scheduler, QRandomGenerator& random, QWidget* parent)
    : QWidget(parent)
    , m_back(new TamsoScrambleButton(OnboardingTexts::back.toString(), TamsoScrambleButton::Style::Quiet, clock,
                                     scheduler, random, this))
    , m_continue(new TamsoButton(OnboardingTexts::continueOn.toString(), primaryStyle, clock, scheduler, this))
    , m_continueWithout(new TamsoScrambleButton(OnboardingTexts::continueWithoutRealtimeTyping.toString(),
                                                TamsoScrambleButton::Style::Outline, clock, scheduler, random, this))
    , m_finish(new TamsoButton(OnboardingTexts::finishSetup.toString(), primaryStyle, clock, scheduler, this))
{
    setFixedHeight(footerHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, 0, inset, 0);
    row->setSpacing(spacing);
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the primary button stays at the right even while the
    // back button is hidden.
    row->addStretch(1);
    // A hidden widget takes no room in the layout, so the one shown sits against the right inset.
    for (QWidget* button :
         {static_cast<QWidget*>(m_continue), static_cast<QWidget*>(m_continueWithout), static_cast<QWidget*>(m_finish)})
        row->addWidget(button, 0, Qt::AlignVCenter);

    connect(m_back, &QAbstractButton::clicked, this, &OnboardingFooter::backClicked);
    connect(m_continue, &QAbstractButton::clicked, this, &OnboardingFooter::continueClicked);
    connect(m_continueWithout, &QAbstractButton::clicked, this, &OnboardingFooter::continueClicked);
    connect(m_finish, &QAbstractButton::clicked, this, &OnboardingFooter::finishClicked);
}

// Each value of Primary matches one comparison below, so a call leaves exactly one of the three
// primary buttons showing.
void OnboardingFooter::showState(bool showsBack, OnboardingSteps::Primary primary, bool enabled)
{
    using Primary = OnboardingSteps::Primary;
    m_back->setVisible(showsBack);
    m_continue->setVisible(primary == Primary::continueOn);
    m_continue->setEnabled(enabled);
    m_continueWithout->setVisible(primary == Primary::continueWithoutRealtimeTyping);
    m_finish->setVisible(primary == Primary::finishSetup);
}

TamsoButton* OnboardingFooter::primaryButton() const
{
    // isHidden() reads the button's own flag; isVisible() would also be false while the window is
    // not on screen.
    if (!m_continue->isHidden())
        return m_continue;
    if (!m_continueWithout->isHidden())
        return m_continueWithout;
    return m_finish;
}
