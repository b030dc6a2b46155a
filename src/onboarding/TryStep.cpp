/*
 * Lays out the try-out card and keeps it in step with the settings, the account and the dictation
 * controller. Presses and picker choices only send requests to those objects; their change signals
 * lead back to showState(), or to showLanguage() for the language, which redraw the page.
 * showState() takes one reading of status, transcript and readiness and gives it to two static
 * rules, notice() and buttonEnabled(), so both decide from the same values. The page also works
 * before a controller is set: it then shows the transcript placeholder, and a press does nothing.
 */
#include "onboarding/TryStep.h"

#include "core/SettingsStore.h"
#include "core/TamsoAccountStore.h"
#include "design/GridFrame.h"
#include "design/TamsoButton.h"
#include "design/TamsoEyebrow.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "dictation/DictationController.h"
#include "onboarding/DemoSentence.h"
#include "onboarding/LanguageButton.h"
#include "onboarding/NoticeRow.h"
#include "onboarding/OnboardingSteps.h"
#include "onboarding/OnboardingTexts.h"
#include "pickers/LanguagePicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The first rule that matches wins. A failure with an empty message has no text to show, so it
// falls through to the readiness rules instead of giving a blank row.
std::optional<TryStep::Notice> TryStep::notice(const DictationStatus& status, const SpeechAccessReadiness& readiness,
                                               const QString& transcript)
{
    if (status.kind() == DictationStatus::Failed && !status.message().isEmpty())
        return Notice {status.message(), TamsoPalette::crimson(), false};
    if (readiness.connectionReady()) {
        // Success waits for the dictation to end: with a ready connection and some transcript
        // text, an active status gives no notice and an inactive one gives the checked notice.
        if (!transcript.isEmpty() && !status.isActive())
            return Notice {OnboardingTexts::tryOutWorks.toString(), TamsoPalette::forest(), true};
        return std::nullopt;
    }
    // Reached only without a ready connection, so a used free test brings no notice of its own
    // while the connection is ready.
    if (readiness.firstTrialUsed)
        return Notice {OnboardingTexts::freeTestUsed.toString(), TamsoPalette::honeyInk(), false};
    return Notice {OnboardingTexts::speechAccessNotConfigured.toString(), TamsoPalette::honeyInk(), false};
}

// One of three grounds is enough. With no ready connection and an empty transcript, an active
// try-out gives true, while an active dictation started elsewhere gives false. Once there is
// transcript text, the result is true whatever the readiness.
bool TryStep::buttonEnabled(const DictationStatus& status, const SpeechAccessReadiness& readiness,
                            const QString& transcript, bool onboardingTrial)
{
    return readiness.connectionReady() || !transcript.isEmpty() || (onboardingTrial && status.isActive());
}

TryStep::TryStep(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(dependencies)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The card keeps its gutter on both sides: together they make the spacing.
    column->setSpacing(OnboardingSteps::pageSpacing - 2 * GridFrame::gutter);

    auto* bands = new QWidget;
    auto* stack = new QVBoxLayout(bands);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The two band builders also set m_languageButton, m_listening and m_sentence, so they must
    // run before the connections and the first showLanguage() and showState() below.
    stack->addWidget(makeLanguageBand(bands));
    stack->addWidget(WidgetBuilders::divider(bands));
    stack->addWidget(makeSentenceBand(bands));
    stack->addWidget(WidgetBuilders::divider(bands));

    // The transcript comes from the speech service: shown as it is, never as markup.
    m_transcript = new TamsoLabel(QString(), bands);
    m_transcript->setFont(TamsoType::sans(16));
    m_transcript->setMinimumHeight(transcriptMinimumHeight);
    // A long dictation keeps its newest words in view and "Stop test" on the page.
    m_transcript->setShowsTail(true);
    stack->addWidget(WidgetBuilders::padded(m_transcript, QMargins(18, 18, 18, 18), bands));
    stack->addWidget(WidgetBuilders::divider(bands));

    m_button = new TamsoButton(OnboardingTexts::startSpeaking.toString(),
                               TamsoSolidButtonStyle {.fullWidth = true, .height = 42, .large = false},
                               dependencies.clock, dependencies.scheduler, bands);
    stack->addWidget(WidgetBuilders::padded(m_button, QMargins(18, 18, 18, 18), bands));
    m_card = new GridFrame(true, bands, this);
    column->addWidget(m_card);

    m_noticeSlot = new QWidget(this);
    auto* slot = new QVBoxLayout(m_noticeSlot);
    const int gutter = GridFrame::gutter;
    // The slot's top gutter and the card's bottom gutter add back the two gutters taken off the
    // column's spacing, so the notice lies exactly pageSpacing below the card.
    slot->setContentsMargins(gutter, gutter, gutter, gutter);
    column->addWidget(m_noticeSlot);
    column->addStretch(1);

    SettingsStore& settings = m_dependencies.settings;
    // The braced list needs one common pointer type, so a signal added here must have the same
    // signature as the others.
    for (auto changed : {&SettingsStore::tokenEndpointChanged, &SettingsStore::hasMasterKeyChanged,
                         &SettingsStore::hasEndpointTokenChanged, &SettingsStore::firstTrialUsedChanged})
        connect(&settings, changed, this, &TryStep::showState);
    connect(&settings, &SettingsStore::preferredLanguageCodeChanged, this, &TryStep::showLanguage);
    connect(&m_dependencies.account, &TamsoAccountStore::changed, this, &TryStep::showState);
    connect(m_button, &QAbstractButton::clicked, this, &TryStep::pressTryButton);
    connect(m_languageButton, &QAbstractButton::clicked, this, &TryStep::openLanguagePicker);
    showLanguage();
    // Run last, when every widget it writes to exists. There is no controller yet, so this first
    // pass uses a default status and an empty transcript.
    showState();
}

TryStep::~TryStep() = default;

QWidget* TryStep::makeLanguageBand(QWidget* parent)
{
    auto* band = new QWidget(parent);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(18, 15, 18, 14);
    row->setSpacing(12);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addWidget(new TamsoEyebrow(OnboardingTexts::yourLanguage.toString(), TamsoPalette::alpha40(), band));
    auto* detail = new TamsoLabel(OnboardingTexts::yourLanguageDetail.toString(), band);
    detail->tamsoLeading(12, 1.5);
    setTextColour(*detail, TamsoPalette::alpha48());
    words->addWidget(detail);
    row->addLayout(words, 1);
    m_languageButton = new LanguageButton(m_dependencies.flags, band);
    row->addWidget(m_languageButton, 0, Qt::AlignVCenter);
    return band;
}

QWidget* TryStep::makeSentenceBand(QWidget* parent)
{
    auto* band = new QWidget(parent);
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(18, 14, 18, 15);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    QLabel* read = WidgetBuilders::plainLabel(OnboardingTexts::readThisOutLoud.toString(), band);
    read->setFont(TamsoType::sans(12));
    setTextColour(*read, TamsoPalette::alpha48());
    heading->addWidget(read);
    heading->addStretch(1);
    m_listening = WidgetBuilders::plainLabel(OnboardingTexts::listening.toString(), band);
    m_listening->setFont(TamsoType::sans(12));
    setTextColour(*m_listening, TamsoPalette::forest());
    // Keeps its room while hidden, so the heading does not jump.
    QSizePolicy keep = m_listening->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_listening->setSizePolicy(keep);
    heading->addWidget(m_listening);
    column->addLayout(heading);
    m_sentence = new TamsoLabel(QString(), band);
    m_sentence->setFont(TamsoType::display(21));
    setTextColour(*m_sentence, TamsoPalette::ink());
    column->addWidget(m_sentence);
    return band;
}

void TryStep::setController(DictationController* controller)
{
    // Setting the same controller again must not connect its signals a second time, or each change
    // would redraw the page twice.
    if (controller == m_controller)
        return;
    // Drops every connection from the old controller to this page, so its later changes no longer
    // cause a redraw.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        connect(m_controller, &DictationController::statusChanged, this, &TryStep::showState);
        connect(m_controller, &DictationController::trialTranscriptChanged, this, &TryStep::showState);
        connect(m_controller, &DictationController::isOnboardingTrialChanged, this, &TryStep::showState);
    }
    // Connecting reports nothing about the controller's present state, so it is read here. With
    // null, this clears what the old controller had shown.
    showState();
}

SpeechAccessReadiness TryStep::readiness() const
{
    return SpeechAccessReadiness::of(m_dependencies.settings, m_dependencies.account);
}

void TryStep::pressTryButton()
{
    if (!m_controller)
        return;
    if (m_controller->status().isActive()) {
        // A dictation the shortcut or the menu started is not this page's to stop.
        if (m_controller->isOnboardingTrial())
            m_controller->stopOnboardingTrial();
        return;
    }
    // Nothing on the page is changed here; the controller's signals bring the new status and
    // transcript in through showState().
    m_controller->startOnboardingTrial();
}

void TryStep::openLanguagePicker()
{
    if (showsLanguagePicker())
        return;
    SettingsStore& settings = m_dependencies.settings;
    m_picker =
        new LanguagePicker(settings.preferredLanguageCode(), m_dependencies.flags, m_dependencies.compositor, this);
    // The choice goes to the settings, not to this page. Their preferredLanguageCodeChanged then
    // runs showLanguage(), so a language changed elsewhere takes the same path.
    connect(m_picker, &LanguagePicker::chosen, &settings, &SettingsStore::setPreferredLanguageCode);
    // The page's lower half is the card: there is more room above the button.
    m_picker->showBeside(*m_languageButton, LanguagePicker::Side::Above);
}

LanguagePicker* TryStep::languagePicker() const
{
    // The QPointer turns null when the picker is destroyed, so callers must expect null.
    return m_picker;
}

bool TryStep::showsLanguagePicker() const
{
    // A picker that still exists but is hidden counts as not shown, so the next press opens a new
    // one with the current language.
    return m_picker && m_picker->isVisible();
}

void TryStep::showLanguage()
{
    const QString& code = m_dependencies.settings.preferredLanguageCode();
    m_languageButton->setLanguageCode(code);
    // The sentence is looked up by the same code the button gets, so the two change together.
    m_sentence->setText(DemoSentence::lookup(code));
}

void TryStep::showState()
{
    const DictationStatus status = m_controller ? m_controller->status() : DictationStatus();
    const QString transcript = m_controller ? m_controller->trialTranscript() : QString();
    const bool trial = m_controller && m_controller->isOnboardingTrial();
    const SpeechAccessReadiness ready = readiness();

    m_listening->setVisible(status.isActive());
    if (transcript.isEmpty()) {
        m_transcript->setText(OnboardingTexts::transcriptPlaceholder.toString());
        // One label serves both the placeholder and the transcript, so each branch must set the
        // colour too; otherwise the first words would keep the placeholder's paler tint.
        setTextColour(*m_transcript, TamsoPalette::alpha32());
    } else {
        m_transcript->setText(transcript);
        setTextColour(*m_transcript, TamsoPalette::ink());
    }
    m_button->setText(status.isActive() ? OnboardingTexts::stopTest.toString()
                                        : OnboardingTexts::startSpeaking.toString());
    m_button->setEnabled(buttonEnabled(status, ready, transcript, trial));
    showNotice(notice(status, ready, transcript));
}

void TryStep::showNotice(const std::optional<Notice>& notice)
{
    // showState() comes here at each transcript change, mostly with an equal notice. Comparing
    // text, tint and check first keeps the existing row instead of rebuilding it each time.
    if (notice == m_shownNotice)
        return;
    m_shownNotice = notice;
    // A row keeps its tint and mark for life: another notice is another row.
    delete m_notice;
    // noticeRow() hands this pointer out, so it must not keep the deleted row's address when no
    // new row follows. Deleting the widget has already taken it out of the slot's layout.
    m_notice = nullptr;
    if (notice) {
        m_notice = new NoticeRow(notice->text, notice->tint, notice->checked, m_noticeSlot);
        m_noticeSlot->layout()->addWidget(m_notice);
    }
    m_noticeSlot->setVisible(notice.has_value());
}
