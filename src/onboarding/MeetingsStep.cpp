#include "onboarding/MeetingsStep.h"

#include "core/SettingsStore.h"
#include "core/TamsoAccountStore.h"
#include "design/GridFrame.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoToggleRow.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "meetings/prompt/MeetingPromptModel.h"
#include "meetings/prompt/MeetingPromptView.h"
#include "onboarding/OnboardingSteps.h"
#include "onboarding/OnboardingTexts.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

MeetingPromptSpec sampleSpec()
{
    return MeetingPromptSpec {
        .title = OnboardingTexts::sampleTitle.toString(),
        .detail = OnboardingTexts::sampleDetail.toString(),
        .primary = OnboardingTexts::samplePrimary.toString(),
        .secondary = OnboardingTexts::sampleSecondary.toString(),
        .timeout = std::nullopt,
        .onPrimary = [] {},
        .onSecondary = {},
        .onTimeout = {},
    };
}

// 12 above and below, not 14: with the rows as high as their details need,
// the page then fits its window with the bundled faces.
QWidget* insetRow(TamsoToggleRow* row, QWidget* parent)
{
    return WidgetBuilders::padded(row, QMargins(18, 12, 18, 12), parent);
}

} // namespace

MeetingsStep::MeetingsStep(Dependencies dependencies, MeetingPromptModel& promptModel, QWidget* parent)
    : QWidget(parent)
    , m_settings(dependencies.settings)
    , m_account(dependencies.account)
    , m_clock(dependencies.clock)
    , m_promptModel(promptModel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The items keep room of their own around them: the sample its shadow's
    // reach, the card and the note their gutter.
    column->setSpacing(0);

    m_prompt = new MeetingPromptView(
        {
            .model = m_promptModel,
            .answers = dependencies.promptAnswers,
            .clock = dependencies.clock,
            .scheduler = dependencies.scheduler,
            .random = dependencies.random,
        },
        this);
    // For show: a press, also an assistive tool's, would answer the real
    // prompt, which may be open now.
    m_prompt->setForShow();
    // Inside the page no panel edge may cut the card's shadow: the sample
    // keeps the shadow's whole reach around the card.
    m_prompt->keepWholeShadow();
    m_prompt->setFixedSize(MeetingPromptView::sizeWithWholeShadow(sampleSpec()));
    auto* promptRow = new QHBoxLayout;
    promptRow->addStretch(1);
    promptRow->addWidget(m_prompt);
    promptRow->addStretch(1);
    column->addLayout(promptRow);

    auto* rows = new QWidget;
    auto* stack = new QVBoxLayout(rows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const Clock& clock = dependencies.clock;
    Scheduler& scheduler = dependencies.scheduler;
    m_autoDetect =
        new TamsoToggleRow(OnboardingTexts::offerToRecord.toString(), OnboardingTexts::offerToRecordDetail.toString(),
                           m_settings.meetingsAutoDetect(), true, clock, scheduler);
    m_recordScreen =
        new TamsoToggleRow(OnboardingTexts::recordScreen.toString(), OnboardingTexts::recordScreenDetail.toString(),
                           m_settings.meetingsRecordScreen(), true, clock, scheduler);
    m_appointments = new TamsoToggleRow(OnboardingTexts::appointmentsSync.toString(),
                                        OnboardingTexts::appointmentsUnlinked.toString(),
                                        m_settings.meetingsCalendarSync(), false, clock, scheduler);
    stack->addWidget(insetRow(m_autoDetect, rows));
    stack->addWidget(WidgetBuilders::divider(rows));
    stack->addWidget(insetRow(m_recordScreen, rows));
    stack->addWidget(WidgetBuilders::divider(rows));
    stack->addWidget(insetRow(m_appointments, rows));
    column->addWidget(new GridFrame(true, rows, this));

    m_notes = new TamsoLabel(OnboardingTexts::meetingNotes.toString(), this);
    m_notes->tamsoLeading(12, 1.5);
    setTextColour(*m_notes, TamsoPalette::alpha48());
    const int gutter = GridFrame::gutter;
    // Nothing under the notes: the page's own inset is the room below them.
    column->addWidget(WidgetBuilders::padded(m_notes, QMargins(gutter, gutter, gutter, 0), this));
    column->addStretch(1);

    connect(m_autoDetect, &TamsoToggleRow::toggleRequested, &m_settings, &SettingsStore::setMeetingsAutoDetect);
    connect(m_recordScreen, &TamsoToggleRow::toggleRequested, &m_settings, &SettingsStore::setMeetingsRecordScreen);
    connect(m_appointments, &TamsoToggleRow::toggleRequested, this, [this](bool on) {
        // A disabled row takes no clicks; this holds for any other way of asking.
        if (m_account.isSignedIn())
            m_settings.setMeetingsCalendarSync(on);
    });
    connect(&m_settings, &SettingsStore::meetingsAutoDetectChanged, this, &MeetingsStep::showState);
    connect(&m_settings, &SettingsStore::meetingsRecordScreenChanged, this, &MeetingsStep::showState);
    connect(&m_settings, &SettingsStore::meetingsCalendarSyncChanged, this, &MeetingsStep::showState);
    connect(&m_account, &TamsoAccountStore::changed, this, &MeetingsStep::showState);
    showState();
}

void MeetingsStep::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming back from being minimised is no new showing of the page.
    if (!event->spontaneous())
        showSample();
}

void MeetingsStep::showSample()
{
    m_promptModel.setSpec(sampleSpec());
    m_promptModel.setRevealStart(m_clock.now());
    m_promptModel.setIsShowing(true);
}

void MeetingsStep::showState()
{
    m_autoDetect->setOn(m_settings.meetingsAutoDetect());
    m_recordScreen->setOn(m_settings.meetingsRecordScreen());
    m_appointments->setOn(m_settings.meetingsCalendarSync());
    const bool linked = m_account.isSignedIn();
    m_appointments->setEnabled(linked);
    m_appointments->setDetail(linked ? OnboardingTexts::appointmentsLinked.toString()
                                     : OnboardingTexts::appointmentsUnlinked.toString());
}
