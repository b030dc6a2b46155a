/*
 * Builds a settings page of four sections below a usage row and keeps its controls in step with
 * the shared settings store and the owning view. Changes travel in a loop: a control's request
 * goes to a setter of the store, the store's change signal runs a follow method or a small lambda,
 * and that writes the stored value back into the control. The page keeps no copy of any setting.
 * All sections must be built before the follow methods run, because these use the widgets without
 * checking for null.
 */
#include "settings/RorevPage.h"

#include "core/SettingsStore.h"
#include "core/SupportedLanguage.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoSection.h"
#include "design/TamsoSegmentedControl.h"
#include "design/TamsoToggleRow.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/UsageStatsRow.h"
#include "design/WidgetBuilders.h"
#include "pickers/AnchorPicker.h"
#include "pickers/LanguagePicker.h"
#include "pickers/PickerTexts.h"
#include "platform/AccessibilityTrust.h"
#include "settings/SettingsFieldButton.h"
#include "settings/SettingsLabels.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsView.h"
#include "shortcut/ShortcutRecorder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using SettingsLabels::helpText;
using SettingsLabels::rowLabel;

namespace {

// Gives the sentence shown under the music control; followMusic asks for it again whenever the
// behavior changes.
QString musicDescriptionOf(MusicBehavior behavior)
{
    switch (behavior.value()) {
    case MusicBehavior::Pause:
        return SettingsTexts::musicPauseDescription.toString();
    case MusicBehavior::Lower:
        return SettingsTexts::musicLowerDescription.toString();
    case MusicBehavior::Keep:
        return SettingsTexts::musicKeepDescription.toString();
    }
    // Reached only by a value outside the cases above, which then gets an empty text.
    return {};
}

// Names the segments themselves, so it is asked once for each behavior while the control is built,
// unlike the description, which follows the selection.
QString musicLabel(MusicBehavior behavior)
{
    switch (behavior.value()) {
    case MusicBehavior::Pause:
        return SettingsTexts::musicPause.toString();
    case MusicBehavior::Lower:
        return SettingsTexts::musicLower.toString();
    case MusicBehavior::Keep:
        return SettingsTexts::musicKeep.toString();
    }
    return {};
}

// Used both when the lock row is built and in followLanguage, so the two places cannot show
// different wording for the same state.
QString lockDetail(bool locked)
{
    return (locked ? SettingsTexts::languageLockOn : SettingsTexts::languageLockOff).toString();
}

// A vertical stack of `widgets`, leading, `spacing` apart.
QWidget* stack(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    // Adding a widget to the layout makes box its parent. Callers may therefore create the widgets
    // under another parent first, as the shortcut row does with its label and help text.
    for (QWidget* widget : widgets)
        column->addWidget(widget);
    return box;
}

} // namespace

RorevPage::RorevPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    auto* column = SettingsView::makePageColumn(this);

    // The slot holds the first place in the column for good, so followUsage can delete and remake
    // the row inside it without having to find its position among the sections again.
    m_usageSlot = new QWidget(this);
    auto* usage = new QVBoxLayout(m_usageSlot);
    usage->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_usageSlot);
    column->addWidget(makeShortcutSection());
    column->addWidget(makeRecordingSection());
    column->addWidget(makeLanguageSection());
    column->addWidget(makeMicrophoneSection());

    SettingsStore& settings = m_view.dependencies().settings;
    // The row shows words and seconds together, so a change of either figure rebuilds it.
    connect(&settings, &SettingsStore::usageWordsChanged, this, &RorevPage::followUsage);
    connect(&settings, &SettingsStore::usageSecondsChanged, this, &RorevPage::followUsage);
    connect(&settings, &SettingsStore::shortcutErrorChanged, this, &RorevPage::followShortcutError);
    // Passing the page as context object ends the connection when the page is destroyed, so the
    // lambda cannot reach a deleted row. The same holds for the other lambdas connected here.
    connect(&settings, &SettingsStore::autoInsertChanged, this,
            [this, &settings] { m_autoInsert->setOn(settings.autoInsert()); });
    connect(&settings, &SettingsStore::caretGlowChanged, this,
            [this, &settings] { m_caretGlow->setOn(settings.caretGlow()); });
    connect(&settings, &SettingsStore::musicWhileDictatingChanged, this, &RorevPage::followMusic);
    connect(&settings, &SettingsStore::overlayCompactChanged, this,
            [this, &settings] { m_compact->setOn(settings.overlayCompact()); });
    connect(&settings, &SettingsStore::overlayAnchorChanged, this,
            [this, &settings] { m_anchors->setSelection(settings.overlayAnchor()); });
    // Both signals lead to one method because the lock row depends on both settings: the language
    // code decides whether it is enabled, the lock whether it is on.
    connect(&settings, &SettingsStore::preferredLanguageCodeChanged, this, &RorevPage::followLanguage);
    connect(&settings, &SettingsStore::languageLockChanged, this, &RorevPage::followLanguage);
    // The name on the button can change in two ways: another device is preferred, or the list of
    // devices itself changes.
    connect(&settings, &SettingsStore::preferredInputUIDChanged, this, &RorevPage::followMicrophone);
    connect(&m_view, &SettingsView::inputDevicesChanged, this, &RorevPage::followMicrophone);
    connect(&m_view, &SettingsView::accessibilityGrantedChanged, this, &RorevPage::followAccessibility);

    // The signals report later changes only, so the present state is applied once by hand. Without
    // these calls the error line, the music description and both field buttons would lack their
    // text, and both accessibility rows would be visible together.
    followUsage();
    followShortcutError();
    followAccessibility();
    followMusic();
    followLanguage();
    followMicrophone();
}

// Builds every part the section may need, including the error line and both accessibility rows.
// followShortcutError and followAccessibility then merely show or hide them, which keeps the order
// of the contents fixed.
QWidget* RorevPage::makeShortcutSection()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    SettingsStore& settings = dependencies.settings;
    TamsoSection* section = SettingsView::section(SettingsTexts::shortcutSection.toString(), std::nullopt, this);

    auto* shortcutRow = new QWidget(section);
    auto* row = new QHBoxLayout(shortcutRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch of 1 gives the texts all the spare width, while the recorder, added with 0,
    // stays at the trailing edge.
    row->addWidget(stack({rowLabel(SettingsTexts::shortcutLabel.toString(), shortcutRow),
                          helpText(SettingsTexts::shortcutHelp.toString(), shortcutRow)},
                         3, shortcutRow),
                   1, Qt::AlignVCenter);
    row->addSpacing(12);
    m_recorder = new ShortcutRecorder(settings, dependencies.shortcutRecorder, shortcutRow);
    row->addWidget(m_recorder, 0, Qt::AlignVCenter);
    section->addContent(shortcutRow);

    // Starts empty and wraps, since an error can be longer than the row is wide.
    m_shortcutError = WidgetBuilders::plainLabel(QString(), section);
    m_shortcutError->setFont(TamsoType::sans(12));
    m_shortcutError->setWordWrap(true);
    setTextColour(*m_shortcutError, TamsoPalette::crimson());
    section->addContent(m_shortcutError);

    m_shortcutDivider = SettingsView::rowDivider(section);
    section->addContent(m_shortcutDivider);

    m_autoInsert =
        new TamsoToggleRow(SettingsTexts::autoInsertTitle.toString(), SettingsTexts::autoInsertDetail.toString(),
                           settings.autoInsert(), true, dependencies.clock, dependencies.scheduler, section);
    // The request goes straight to the store. The row is brought in line with the stored value by
    // the autoInsertChanged connection in the constructor, which also covers changes made
    // elsewhere.
    connect(m_autoInsert, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setAutoInsert);
    section->addContent(m_autoInsert);

    m_accessibilityGranted = new QWidget(section);
    auto* granted = new QHBoxLayout(m_accessibilityGranted);
    granted->setContentsMargins(0, 0, 0, 0);
    granted->setSpacing(9);
    granted->addWidget(new TamsoCheckMark(14, TamsoPalette::forest(), m_accessibilityGranted));
    QLabel* enabled =
        WidgetBuilders::plainLabel(SettingsTexts::accessibilityEnabled.toString(), m_accessibilityGranted);
    enabled->setFont(TamsoType::sans(12));
    setTextColour(*enabled, TamsoPalette::forest());
    granted->addWidget(enabled);
    granted->addStretch(1);
    section->addContent(m_accessibilityGranted);

    // The counterpart of the row above: the button and its help take the place of the check mark
    // while access is not granted.
    m_accessibilityMissing = new QWidget(section);
    auto* missing = new QHBoxLayout(m_accessibilityMissing);
    missing->setContentsMargins(0, 0, 0, 0);
    missing->setSpacing(12);
    m_enableAccessibility = new TamsoScrambleButton(
        SettingsTexts::enableAccessibility.toString(), TamsoScrambleButton::Style::Outline, dependencies.clock,
        dependencies.scheduler, dependencies.random, m_accessibilityMissing);
    connect(m_enableAccessibility, &QAbstractButton::clicked, this, &RorevPage::enableAccessibility);
    missing->addWidget(m_enableAccessibility, 0, Qt::AlignVCenter);
    missing->addWidget(helpText(SettingsTexts::accessibilityHelp.toString(), m_accessibilityMissing), 1,
                       Qt::AlignVCenter);
    section->addContent(m_accessibilityMissing);
    return section;
}

// The toggles, the music selection and the anchor picker take their stored values as they are
// made. Only the music description is left empty here, for followMusic to fill.
QWidget* RorevPage::makeRecordingSection()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    SettingsStore& settings = dependencies.settings;
    TamsoSection* section = SettingsView::section(SettingsTexts::recordingSection.toString(), std::nullopt, this);

    // Enabled also while automatic insertion is off: the glow itself waits for both.
    m_caretGlow =
        new TamsoToggleRow(SettingsTexts::caretGlowTitle.toString(), SettingsTexts::caretGlowDetail.toString(),
                           settings.caretGlow(), true, dependencies.clock, dependencies.scheduler, section);
    connect(m_caretGlow, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setCaretGlow);
    section->addContent(m_caretGlow);
    section->addContent(SettingsView::rowDivider(section));

    QList<TamsoSegmentedControl::Option> options;
    // Each option carries its behavior as an int inside a QVariant. The initial selection below
    // and followMusic have to wrap the value in the same way, or the control could not match it to
    // an option.
    for (MusicBehavior behavior : MusicBehavior::allCases())
        options.append({QVariant::fromValue(int(behavior.value())), musicLabel(behavior)});
    auto* music = new QWidget(section);
    auto* musicColumn = new QVBoxLayout(music);
    musicColumn->setContentsMargins(0, 0, 0, 0);
    musicColumn->setSpacing(10);
    musicColumn->addWidget(rowLabel(SettingsTexts::musicLabel.toString(), music));
    m_music = new TamsoSegmentedControl(options, QVariant::fromValue(int(settings.musicWhileDictating().value())), true,
                                        dependencies.clock, dependencies.scheduler, music);
    // Capturing the local reference by reference binds to the store itself, so the lambda stays
    // usable after this method has returned. The cast back reverses the int conversion made for
    // the options, whose values all come from allCases.
    connect(m_music, &TamsoSegmentedControl::selectionRequested, this, [&settings](const QVariant& value) {
        settings.setMusicWhileDictating(MusicBehavior(MusicBehavior::Value(value.toInt())));
    });
    musicColumn->addWidget(m_music);
    m_musicDescription = helpText(QString(), music);
    musicColumn->addWidget(m_musicDescription);
    section->addContent(music);
    section->addContent(SettingsView::rowDivider(section));

    m_compact =
        new TamsoToggleRow(SettingsTexts::compactTitle.toString(), SettingsTexts::compactDetail.toString(),
                           settings.overlayCompact(), true, dependencies.clock, dependencies.scheduler, section);
    connect(m_compact, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setOverlayCompact);
    section->addContent(m_compact);
    section->addContent(SettingsView::rowDivider(section));

    auto* position = new QWidget(section);
    auto* positionColumn = new QVBoxLayout(position);
    positionColumn->setContentsMargins(0, 0, 0, 0);
    positionColumn->setSpacing(10);
    positionColumn->addWidget(rowLabel(SettingsTexts::panelPositionLabel.toString(), position));
    positionColumn->addWidget(helpText(SettingsTexts::panelPositionHelp.toString(), position));
    // The stored anchor is passed in as the first selection; later changes arrive through
    // overlayAnchorChanged.
    m_anchors = new AnchorPicker(settings.overlayAnchor(), AnchorPicker::standardRows(), position);
    connect(m_anchors, &AnchorPicker::chosen, &settings, &SettingsStore::setOverlayAnchor);
    positionColumn->addWidget(m_anchors);
    section->addContent(position);
    return section;
}

// The button is made without flag or text, because followLanguage chooses between a flag with a
// name and the globe.
QWidget* RorevPage::makeLanguageSection()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    SettingsStore& settings = dependencies.settings;
    TamsoSection* section = SettingsView::section(SettingsTexts::languageSection.toString(), std::nullopt, this);

    m_languageButton = new SettingsFieldButton(dependencies.flags, section);
    connect(m_languageButton, &QAbstractButton::clicked, this, &RorevPage::openLanguagePicker);
    section->addContent(m_languageButton);
    section->addContent(SettingsView::rowDivider(section));

    // The row is built enabled only if a language code is set, the same test that followLanguage
    // repeats whenever the code changes. The two must agree, or the row would switch state as soon
    // as the page is finished.
    m_languageLock = new TamsoToggleRow(
        SettingsTexts::languageLockTitle.toString(), lockDetail(settings.languageLock()), settings.languageLock(),
        !settings.preferredLanguageCode().isEmpty(), dependencies.clock, dependencies.scheduler, section);
    connect(m_languageLock, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setLanguageLock);
    section->addContent(m_languageLock);
    return section;
}

// Both buttons here act on the view rather than on the store, since the view holds the device list
// and opens the picker.
QWidget* RorevPage::makeMicrophoneSection()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    TamsoSection* section = SettingsView::section(SettingsTexts::microphoneSection.toString(), std::nullopt, this);

    m_microphoneButton = new SettingsFieldButton(dependencies.flags, section);
    m_microphoneButton->showGlyph(TamsoGlyph::Microphone);
    // The lambda reads the member when clicked and hands the button to the view, which needs it
    // for the picker. Its text comes from followMicrophone.
    connect(m_microphoneButton, &QAbstractButton::clicked, this,
            [this] { m_view.openMicrophonePicker(*m_microphoneButton); });
    section->addContent(m_microphoneButton);

    auto* refreshRow = new QWidget(section);
    auto* row = new QHBoxLayout(refreshRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(helpText(SettingsTexts::microphoneHelp.toString(), refreshRow), 1, Qt::AlignVCenter);
    m_refresh = new TamsoScrambleButton(SettingsTexts::refresh.toString(), TamsoScrambleButton::Style::Outline,
                                        dependencies.clock, dependencies.scheduler, dependencies.random, refreshRow);
    // Nothing is updated here after the click: a changed device list comes back through
    // inputDevicesChanged, which runs followMicrophone.
    connect(m_refresh, &QAbstractButton::clicked, &m_view, &SettingsView::refreshInputDevices);
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);
    section->addContent(refreshRow);
    return section;
}

void RorevPage::enableAccessibility()
{
    AccessibilityTrust& trust = m_view.dependencies().accessibility;
    // Access may have been granted since the row was last updated, and then there is nothing left
    // to request.
    if (!trust.isProcessTrusted())
        trust.requestAccess();
    // Runs in both cases, because followAccessibility reads the view's flag and not the trust
    // object. Returning early for a process that is already trusted would leave the missing row on
    // screen until something else updated that flag.
    m_view.watchAccessibilityPermission();
}

// Makes a new picker for each click, so it opens with the language code stored at that moment.
void RorevPage::openLanguagePicker()
{
    SettingsStore& settings = m_view.dependencies().settings;
    auto* picker = new LanguagePicker(settings.preferredLanguageCode(), m_view.dependencies().flags,
                                      m_view.dependencies().compositor, &m_view);
    // The choice goes to the store and not to the button, whose flag and name follow through
    // preferredLanguageCodeChanged.
    connect(picker, &LanguagePicker::chosen, &settings, &SettingsStore::setPreferredLanguageCode);
    m_view.holdPicker(picker);
    picker->showBelow(*m_languageButton);
}

void RorevPage::followUsage()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    const SettingsStore& settings = dependencies.settings;
    // The row takes its figures when it is made: a new one counts up to the new totals.
    delete m_usageRow;
    // Deleting the row also takes it out of the slot's layout. The pointer has to be cleared
    // because the branch below may make no new row, and the next call would then delete the old
    // one a second time.
    m_usageRow = nullptr;
    // Words alone decide: 0 words with 30 seconds show no row, 1 word with 0 seconds shows one.
    if (settings.usageWords() >= 1) {
        m_usageRow = new UsageStatsRow(settings.usageWords(), settings.usageSeconds(), dependencies.clock,
                                       dependencies.scheduler, m_usageSlot);
        m_usageSlot->layout()->addWidget(m_usageRow);
    }
    // A hidden slot is skipped by the page's column, so no empty space stays above the first
    // section.
    m_usageSlot->setVisible(m_usageRow != nullptr);
}

// Text and visibility are set together, so a cleared error takes its line out of the section
// instead of leaving a blank one.
void RorevPage::followShortcutError()
{
    const QString& error = m_view.dependencies().settings.shortcutError();
    m_shortcutError->setText(error);
    m_shortcutError->setVisible(!error.isEmpty());
}

void RorevPage::followAccessibility()
{
    // One flag drives both rows in opposite directions, so exactly one of them is set visible
    // after each call.
    const bool granted = m_view.accessibilityGranted();
    m_accessibilityGranted->setVisible(granted);
    m_accessibilityMissing->setVisible(!granted);
}

// Sets the selection and its description from a single reading of the store, so the sentence
// belongs to the selected segment. It also runs after the user's own choice, once the store
// reports the change.
void RorevPage::followMusic()
{
    const MusicBehavior behavior = m_view.dependencies().settings.musicWhileDictating();
    m_music->setSelection(QVariant::fromValue(int(behavior.value())));
    m_musicDescription->setText(musicDescriptionOf(behavior));
}

void RorevPage::followLanguage()
{
    const SettingsStore& settings = m_view.dependencies().settings;
    // A code found in the table gives a flag and a name; one that is not found is shown as
    // automatic detection, though the stored code stays as it is.
    if (const std::optional<SupportedLanguage> language = SupportedLanguage::find(settings.preferredLanguageCode())) {
        m_languageButton->showFlag(language->countryCode.toString());
        m_languageButton->setText(language->name.toString());
    } else {
        m_languageButton->showGlyph(TamsoGlyph::Globe);
        m_languageButton->setText(PickerTexts::automaticDetection.toString());
    }
    // Only an empty code disables the lock; a code the table lacks still leaves it.
    m_languageLock->setEnabled(!settings.preferredLanguageCode().isEmpty());
    // The stored lock is shown even while the row is disabled. Clearing the language therefore
    // does not reset the switch here, and choosing one again brings it back as stored.
    m_languageLock->setOn(settings.languageLock());
    m_languageLock->setDetail(lockDetail(settings.languageLock()));
}

// Asks the view for the name each time, so a new preference and a new device list need no separate
// handling.
void RorevPage::followMicrophone()
{
    m_microphoneButton->setText(m_view.microphones().selectedName());
}
