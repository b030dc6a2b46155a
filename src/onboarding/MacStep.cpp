/*
 * Lays out the permission card, the shortcut card, their notices and the help in one column, and
 * then only switches parts on and off. Two paths feed it: the owner passes a State to showState
 * for the permissions and the help, while the shortcut's error comes straight from the settings
 * store through followShortcutError. Clicks leave as signals and change nothing here, so the rows
 * stay as they are until the next showState. Both paths run once at the end of the constructor,
 * when all the widgets they touch exist.
 */
#include "onboarding/MacStep.h"

#include "core/SettingsStore.h"
#include "design/GridFrame.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "onboarding/NoticeRow.h"
#include "onboarding/OnboardingSteps.h"
#include "onboarding/OnboardingTexts.h"
#include "onboarding/PermissionRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

MacStep::MacStep(SettingsStore& settings, ShortcutRecorder::Services recorder, const Clock& clock, Scheduler& scheduler,
                 QRandomGenerator& random, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Each item keeps the gutter on both sides: together they make the spacing.
    column->setSpacing(OnboardingSteps::pageSpacing - 2 * GridFrame::gutter);

    m_permissionCard = makePermissionCard(clock, scheduler, random);
    column->addWidget(m_permissionCard);

    m_accessibilityNotice =
        new NoticeRow(OnboardingTexts::withoutAccessibility.toString(), TamsoPalette::honeyInk(), false, this);
    // The padded wrapper is kept as well as the notice, because it is the wrapper that gets
    // hidden: hiding the notice alone would leave its gutter as a gap in the column.
    m_accessibilityNoticeItem = inGutter(m_accessibilityNotice);
    column->addWidget(m_accessibilityNoticeItem);

    // The services are moved on to the recorder, so `recorder` must not be used after this line.
    m_shortcutCard = makeShortcutCard(std::move(recorder));
    column->addWidget(m_shortcutCard);

    m_shortcutNotice = new NoticeRow(QString(), TamsoPalette::crimson(), false, this);
    // Wrapped for the same reason as the notice above: text goes to the inner row, visibility to
    // the wrapper.
    m_shortcutNoticeItem = inGutter(m_shortcutNotice);
    column->addWidget(m_shortcutNoticeItem);

    column->addWidget(inGutter(makeHelp(clock, scheduler, random)));
    column->addStretch(1);

    connect(&m_settings, &SettingsStore::shortcutErrorChanged, this, &MacStep::followShortcutError);
    // An error that was there before the page was made sends no signal, so it is read once here.
    followShortcutError();
    // With the default State nothing is granted or requested, so the Accessibility notice and the
    // help's buttons start hidden until the owner passes the real state.
    showState(State {});
}

QWidget* MacStep::inGutter(QWidget* item)
{
    // The caller gets the wrapper, not the item, and has to keep it if the item is to be hidden
    // later.
    const int gutter = GridFrame::gutter;
    return WidgetBuilders::padded(item, QMargins(gutter, gutter, gutter, gutter), this);
}

GridFrame* MacStep::makePermissionCard(const Clock& clock, Scheduler& scheduler, QRandomGenerator& random)
{
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    // No spacing, so that the divider alone parts the two rows.
    column->setSpacing(0);
    m_microphone = new PermissionRow(OnboardingTexts::microphone.toString(),
                                     OnboardingTexts::microphoneDetail.toString(), clock, scheduler, random, rows);
    m_accessibility =
        new PermissionRow(OnboardingTexts::accessibility.toString(), OnboardingTexts::accessibilityDetail.toString(),
                          clock, scheduler, random, rows);
    column->addWidget(m_microphone);
    column->addWidget(WidgetBuilders::divider(rows));
    column->addWidget(m_accessibility);
    // Accessibility's manual way out lies in its row, where alone at the help's
    // foot it read as stray text.
    m_checkAgain = new TamsoScrambleButton(OnboardingTexts::checkAgain.toString(), TamsoScrambleButton::Style::Quiet,
                                           clock, scheduler, random, m_accessibility);
    m_accessibility->addUnderAllow(m_checkAgain);
    // Signals are passed on to signals: the page asks, and a row changes only when showState
    // brings a new granted value.
    connect(m_microphone, &PermissionRow::allowClicked, this, &MacStep::microphoneRequested);
    connect(m_accessibility, &PermissionRow::allowClicked, this, &MacStep::accessibilityRequested);
    connect(m_checkAgain, &QAbstractButton::clicked, this, &MacStep::checkAgainRequested);
    return new GridFrame(true, rows, this);
}

GridFrame* MacStep::makeShortcutCard(ShortcutRecorder::Services recorder)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(18, 16, 18, 16);
    // More than the 12 the words keep from the recorder at least.
    row->setSpacing(16);

    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    QLabel* title = WidgetBuilders::plainLabel(OnboardingTexts::shortcut.toString(), content);
    title->setFont(TamsoType::sans(13, QFont::Medium));
    setTextColour(*title, TamsoPalette::ink());
    words->addWidget(title);
    auto* help = new TamsoLabel(OnboardingTexts::shortcutHelp.toString(), content);
    help->tamsoLeading(12, 1.5);
    setTextColour(*help, TamsoPalette::alpha48());
    words->addWidget(help);
    row->addLayout(words, 1);

    // The recorder is wider while it records: its slot keeps the widest
    // look's room, so the help beside it keeps its lines.
    auto* slot = new QWidget(content);
    auto* slotRow = new QHBoxLayout(slot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the recorder to the right edge of its slot, so any room it does not use
    // lies on its left and the edge stays put.
    slotRow->addStretch(1);
    m_recorder = new ShortcutRecorder(m_settings, std::move(recorder), slot);
    slotRow->addWidget(m_recorder, 0, Qt::AlignVCenter);
    // Only a minimum is set, so the slot can still grow. It is worked out again after each change
    // of the shortcut, as the widest look may depend on it. With `slot` as the connection's
    // context, the call ends with the slot it writes to.
    const auto reserve = [this, slot] {
        slot->setMinimumWidth(m_recorder->widestSize().width());
    };
    reserve();
    connect(&m_settings, &SettingsStore::shortcutChanged, slot, reserve);
    row->addWidget(slot, 0, Qt::AlignVCenter);
    return new GridFrame(true, content, this);
}

QWidget* MacStep::makeHelp(const Clock& clock, Scheduler& scheduler, QRandomGenerator& random)
{
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Left empty here; the text comes with each State.
    m_help = new TamsoLabel(QString(), block);
    m_help->setFont(TamsoType::sans(12));
    setTextColour(*m_help, TamsoPalette::alpha48());
    column->addWidget(m_help);

    // The buttons have a widget of their own, not just a layout, so that showState can hide the
    // row as a whole together with the spacing above it.
    m_buttons = new QWidget(block);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_openSettings = new TamsoScrambleButton(OnboardingTexts::openAccessibilitySettings.toString(),
                                             TamsoScrambleButton::Style::Outline, clock, scheduler, random, m_buttons);
    m_restart = new TamsoScrambleButton(OnboardingTexts::restart.toString(), TamsoScrambleButton::Style::Quiet, clock,
                                        scheduler, random, m_buttons);
    for (QWidget* button : {m_openSettings, m_restart})
        row->addWidget(button, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(m_buttons);

    connect(m_openSettings, &QAbstractButton::clicked, this, &MacStep::accessibilitySettingsRequested);
    connect(m_restart, &QAbstractButton::clicked, this, &MacStep::restartRequested);
    return block;
}

void MacStep::showState(const State& state)
{
    m_microphone->setGranted(state.microphoneGranted);
    m_accessibility->setGranted(state.accessibilityGranted);
    // Waits for the microphone: with both permissions missing the notice stays hidden, and it
    // appears once Accessibility is the only one left.
    m_accessibilityNoticeItem->setVisible(state.microphoneGranted && !state.accessibilityGranted);
    m_help->setText(state.help);
    // The row shows only if at least one button in it will. Without a panel to open but with
    // Accessibility requested, it holds just the restart button; once Accessibility is granted it
    // goes, whatever the other two flags say.
    m_buttons->setVisible(!state.accessibilityGranted
                          && (state.offersAccessibilitySettings || state.accessibilityRequested));
    // These set each button's own flag, which has an effect only while the row around them is
    // visible.
    m_openSettings->setVisible(state.offersAccessibilitySettings);
    m_restart->setVisible(state.accessibilityRequested);
}

void MacStep::followShortcutError()
{
    const QString& error = m_settings.shortcutError();
    m_shortcutNotice->setText(error);
    // An empty error means there is none, and the notice then takes no room in the column.
    m_shortcutNoticeItem->setVisible(!error.isEmpty());
}
