#include "onboarding/WelcomeStep.h"

#include "core/SettingsStore.h"
#include "design/GridFrame.h"
#include "design/ProductProofRow.h"
#include "design/TamsoGlyphView.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrollView.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "onboarding/OnboardingSteps.h"
#include "onboarding/OnboardingTexts.h"
#include "onboarding/WelcomeHero.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

WelcomeStep::WelcomeStep(SettingsStore& settings, const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    // Where the faces set the value rows on more lines than the page has room
    // for, the page scrolls rather than squeezing them.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Cards keep their gutter on both sides: together they make the spacing.
    column->setSpacing(OnboardingSteps::pageSpacing - 2 * GridFrame::gutter);

    m_hero = new WelcomeHero(clock, scheduler, heroPeriod);
    column->addWidget(new GridFrame(true, m_hero, content));

    m_proofRow = new ProductProofRow(true, clock, scheduler, content);
    column->addWidget(m_proofRow);

    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    rowColumn->addWidget(valueRow(TamsoGlyph::Waveform, OnboardingTexts::realTimeTitle.toString(),
                                  OnboardingTexts::realTimeDetail.toString(), rows));
    rowColumn->addWidget(WidgetBuilders::divider(rows));
    rowColumn->addWidget(valueRow(TamsoGlyph::Globe, OnboardingTexts::languageTitle.toString(),
                                  OnboardingTexts::languageDetail.toString(), rows));
    rowColumn->addWidget(WidgetBuilders::divider(rows));
    rowColumn->addWidget(valueRow(TamsoGlyph::People, OnboardingTexts::meetingsValueTitle.toString(),
                                  OnboardingTexts::meetingsValueDetail.toString(), rows));
    m_valueCard = new GridFrame(true, rows, content);
    column->addWidget(m_valueCard);

    const int gutter = GridFrame::gutter;
    // Nothing under the footnote: the page's own inset is the room below it.
    column->addWidget(WidgetBuilders::padded(
        footnote(OnboardingTexts::footnoteNumber.toString(), OnboardingTexts::footnote.toString()),
        QMargins(gutter, gutter, gutter, 0), content));
    column->addStretch(1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new TamsoScrollView(content, this);
    // The page fits its window: no groove beside it unless its content grows taller.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    page->addWidget(scroll);

    // The hero follows the language chosen here or in the settings window.
    const auto followLanguage = [this] {
        m_hero->setLanguageCode(m_settings.preferredLanguageCode());
    };
    connect(&m_settings, &SettingsStore::preferredLanguageCodeChanged, this, followLanguage);
    followLanguage();
}

QWidget* WelcomeStep::valueRow(TamsoGlyph glyph, const QString& title, const QString& detail, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // 8 above and below, not 12: with the bundled faces the page then fits
    // its window without scrolling.
    layout->setContentsMargins(18, 8, 18, 8);
    layout->setSpacing(14);

    auto* icon = new TamsoGlyphView(glyph, 1.6, row);
    icon->setFixedSize(18, 18);
    setTextColour(*icon, TamsoPalette::forest());
    auto* iconSlot = WidgetBuilders::padded(icon, QMargins(0, 1, 0, 0), row);
    layout->addWidget(iconSlot, 0, Qt::AlignTop);

    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    QLabel* titleLabel = WidgetBuilders::plainLabel(title, row);
    titleLabel->setFont(TamsoType::sans(13, QFont::Medium));
    setTextColour(*titleLabel, TamsoPalette::ink());
    words->addWidget(titleLabel);
    auto* detailLabel = new TamsoLabel(detail, row);
    detailLabel->tamsoLeading(12, 1.5);
    setTextColour(*detailLabel, TamsoPalette::alpha48());
    words->addWidget(detailLabel);
    layout->addLayout(words, 1);
    return row;
}

QWidget* WelcomeStep::footnote(const QString& number, const QString& text)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The number sits raised, as a superscript does.
    QLabel* mark = WidgetBuilders::plainLabel(number, row);
    mark->setFont(TamsoType::mono(8.5));
    setTextColour(*mark, TamsoPalette::alpha40());
    layout->addWidget(mark, 0, Qt::AlignTop);
    m_footnote = new TamsoLabel(text, row);
    m_footnote->tamsoLeading(12, 1.5);
    setTextColour(*m_footnote, TamsoPalette::alpha48());
    layout->addWidget(m_footnote, 1, Qt::AlignTop);
    return row;
}
