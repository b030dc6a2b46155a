#include "onboarding/OnboardingHeader.h"

#include "design/TamsoHeadline.h"
#include "design/TamsoLabel.h"
#include "design/TamsoMark.h"
#include "design/TamsoMesh.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "onboarding/OnboardingProgress.h"
#include "onboarding/OnboardingSteps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <optional>

OnboardingHeader::OnboardingHeader(int step, const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_words(new QVBoxLayout)
    , m_subtitle(new TamsoLabel(QString(), this))
    , m_counter(WidgetBuilders::plainLabel(QString(), this))
    , m_progress(new OnboardingProgress(OnboardingSteps::stepCount, step, clock, scheduler, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    m_words->setSpacing(7);
    m_words->addWidget(new TamsoMark(24, this), 0, Qt::AlignLeft);
    m_words->addSpacing(6);
    m_subtitle->tamsoLeading(14, 1.5);
    setTextColour(*m_subtitle, TamsoPalette::alpha56());
    m_words->addWidget(m_subtitle);
    top->addLayout(m_words, 1);
    top->addSpacing(16);
    m_counter->setFont(TamsoType::mono(10));
    setTextColour(*m_counter, TamsoPalette::alpha40());
    top->addWidget(m_counter, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addWidget(m_progress);

    // The bars start where they belong, without easing in.
    showTexts(step);
}

void OnboardingHeader::setStep(int step)
{
    showTexts(step);
    m_progress->setStep(step);
}

void OnboardingHeader::showTexts(int step)
{
    // The headline is made for one text: a new page gets a new one, in the same place.
    auto* headline = new TamsoHeadline(OnboardingSteps::stepTitle(step), 32, true,
                                       step == 0 ? std::optional<qint64>(1) : std::nullopt, this);
    if (m_headline) {
        // The layout hands back the old headline's item, which is ours to delete.
        delete m_words->replaceWidget(m_headline, headline);
        delete m_headline;
    } else {
        // After the mark and its gap, before the subtitle.
        m_words->insertWidget(2, headline);
    }
    m_headline = headline;
    m_subtitle->setText(OnboardingSteps::stepSubtitle(step));
    m_counter->setText(OnboardingSteps::counter(step));
}

void OnboardingHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TamsoMesh::paint(painter, rect(), TamsoMesh::Tone::gold, meshWash);
}
