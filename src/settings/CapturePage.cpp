/*
 * Builds the page's two sections and ties its switches and the retention choice to the settings
 * store in both directions. A press goes to a store setter, and the store's change signal then
 * sets the control, so a change made elsewhere takes the same path back as one made here. The
 * sections have to be built before the signals are connected and followHistory runs, because those
 * handlers use the pointers the builders fill in. The page keeps only a reference to the view,
 * which hands out the store, clock, scheduler and random source.
 */
#include "settings/CapturePage.h"

#include "core/LinuxDesktopTexts.h"
#include "core/SettingsStore.h"
#include "design/TamsoLabel.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoSection.h"
#include "design/TamsoSegmentedControl.h"
#include "design/TamsoToggleRow.h"
#include "settings/SettingsLabels.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// There is no default branch: a value outside the listed cases falls through to the empty string
// at the end, which would leave its segment without a label.
QString retentionLabel(HistoryRetention retention)
{
    switch (retention.value()) {
    case HistoryRetention::SevenDays:
        return SettingsTexts::sevenDays.toString();
    case HistoryRetention::ThirtyDays:
        return SettingsTexts::thirtyDays.toString();
    case HistoryRetention::NinetyDays:
        return SettingsTexts::ninetyDays.toString();
    case HistoryRetention::Forever:
        return SettingsTexts::keepForever.toString();
    }
    return {};
}

// A choice is identified in the segmented control by its enum value as an int inside a QVariant.
// The options, the first selection and later updates from the store all go through here, so they
// carry the same type, and the selection handler in makeHistorySection turns the int back into a
// retention.
QVariant retentionValue(HistoryRetention retention)
{
    return QVariant::fromValue(int(retention.value()));
}

} // namespace

CapturePage::CapturePage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    auto* column = SettingsView::makePageColumn(this);
    column->addWidget(makeMeetingSection());
    column->addWidget(makeHistorySection());
    column->addStretch(1);

    SettingsStore& settings = m_view.dependencies().settings;
    // The local is itself a reference, so capturing it by reference binds the lambda to the store
    // and stays valid after the constructor returns. Passing this as the context drops the
    // connection when the page is destroyed.
    connect(&settings, &SettingsStore::captureSystemAudioChanged, this,
            [this, &settings] { m_systemAudio->setOn(settings.captureSystemAudio()); });
    connect(&settings, &SettingsStore::speakerDiarizationChanged, this,
            [this, &settings] { m_speakers->setOn(settings.speakerDiarization()); });
    // History goes to a method instead of a lambda because it drives two widgets, the switch and
    // the rows below it.
    connect(&settings, &SettingsStore::historyEnabledChanged, this, &CapturePage::followHistory);
    connect(&settings, &SettingsStore::historyRetentionChanged, this,
            [this, &settings] { m_retention->setSelection(retentionValue(settings.historyRetention())); });
    // The signal reports only later changes, so the rows' first visibility has to be set here from
    // the stored value.
    followHistory();
}

QWidget* CapturePage::makeMeetingSection()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    SettingsStore& settings = dependencies.settings;
    TamsoSection* section = SettingsView::section(SettingsTexts::meetingDictationSection.toString(),
                                                  SettingsTexts::meetingDictationSubtitle.toString(), this);

    m_systemAudio =
        new TamsoToggleRow(SettingsTexts::captureSystemAudioTitle.toString(),
                           LinuxDesktopTexts::captureSystemAudioDetail.onLinux.toString(),
                           settings.captureSystemAudio(), true, dependencies.clock, dependencies.scheduler, section);
    connect(m_systemAudio, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setCaptureSystemAudio);
    section->addContent(m_systemAudio);
    section->addContent(SettingsView::rowDivider(section));

    m_speakers = new TamsoToggleRow(SettingsTexts::identifySpeakersTitle.toString(),
                                    SettingsTexts::identifySpeakersDetail.toString(), settings.speakerDiarization(),
                                    true, dependencies.clock, dependencies.scheduler, section);
    connect(m_speakers, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setSpeakerDiarization);
    section->addContent(m_speakers);
    section->addContent(SettingsView::rowDivider(section));

    auto* presetRow = new QWidget(section);
    auto* row = new QHBoxLayout(presetRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_meetingDefaults =
        new TamsoScrambleButton(SettingsTexts::useMeetingDefaults.toString(), TamsoScrambleButton::Style::Outline,
                                dependencies.clock, dependencies.scheduler, dependencies.random, presetRow);
    // The button writes nothing to the switches above it; they move when the store reports the
    // changes the preset makes.
    connect(m_meetingDefaults, &QAbstractButton::clicked, this, &CapturePage::useMeetingDefaults);
    row->addWidget(m_meetingDefaults, 0, Qt::AlignVCenter);
    row->addWidget(SettingsLabels::helpText(SettingsTexts::meetingDefaultsHelp.toString(), presetRow), 1,
                   Qt::AlignVCenter);
    section->addContent(presetRow);
    return section;
}

QWidget* CapturePage::makeHistorySection()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    SettingsStore& settings = dependencies.settings;
    TamsoSection* section = SettingsView::section(SettingsTexts::historySection.toString(), std::nullopt, this);

    m_history = new TamsoToggleRow(SettingsTexts::keepHistoryTitle.toString(),
                                   LinuxDesktopTexts::keepHistoryDetail.onLinux.toString(), settings.historyEnabled(),
                                   true, dependencies.clock, dependencies.scheduler, section);
    connect(m_history, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setHistoryEnabled);
    section->addContent(m_history);

    // The rows below the toggle come and go with it, never dimmed.
    m_retentionRows = new QWidget(section);
    auto* rows = new QVBoxLayout(m_retentionRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(TamsoSection::contentSpacing);
    // The divider belongs to the container, not to the section, so it disappears together with the
    // rows when history is turned off.
    rows->addWidget(SettingsView::rowDivider(m_retentionRows));

    auto* retention = new QWidget(m_retentionRows);
    auto* retentionColumn = new QVBoxLayout(retention);
    retentionColumn->setContentsMargins(0, 0, 0, 0);
    retentionColumn->setSpacing(10);
    retentionColumn->addWidget(SettingsLabels::rowLabel(SettingsTexts::retentionLabel.toString(), retention));
    QList<TamsoSegmentedControl::Option> options;
    for (HistoryRetention choice : HistoryRetention::allCases())
        options.append({retentionValue(choice), retentionLabel(choice)});
    m_retention = new TamsoSegmentedControl(options, retentionValue(settings.historyRetention()), true,
                                            dependencies.clock, dependencies.scheduler, retention);
    // Reverses retentionValue: the int is read out of the QVariant and cast back to the enum. The
    // cast checks no range, so the options must keep coming from HistoryRetention::allCases().
    connect(m_retention, &TamsoSegmentedControl::selectionRequested, this, [&settings](const QVariant& value) {
        settings.setHistoryRetention(HistoryRetention(HistoryRetention::Value(value.toInt())));
    });
    retentionColumn->addWidget(m_retention);
    rows->addWidget(retention);
    rows->addWidget(SettingsView::rowDivider(m_retentionRows));

    auto* openRow = new QWidget(m_retentionRows);
    auto* open = new QHBoxLayout(openRow);
    open->setContentsMargins(0, 0, 0, 0);
    m_openHistory = new TamsoScrambleButton(SettingsTexts::openHistory.toString(), TamsoScrambleButton::Style::Outline,
                                            dependencies.clock, dependencies.scheduler, dependencies.random, openRow);
    // The callback is looked up at the press and may be unset, in which case the press does
    // nothing.
    connect(m_openHistory, &QAbstractButton::clicked, this, [this] {
        if (m_view.dependencies().showHistory)
            m_view.dependencies().showHistory();
    });
    open->addWidget(m_openHistory, 0, Qt::AlignVCenter);
    open->addStretch(1);
    rows->addWidget(openRow);
    section->addContent(m_retentionRows);
    return section;
}

// Writes five settings one after another, so listeners can see the states in between. Automatic
// insertion and the mode have no control on this page, and the retention period stays as the user
// chose it. Turning history on brings the retention rows back through followHistory.
void CapturePage::useMeetingDefaults()
{
    SettingsStore& settings = m_view.dependencies().settings;
    settings.setCaptureSystemAudio(true);
    settings.setSpeakerDiarization(true);
    settings.setAutoInsert(false);
    settings.setHistoryEnabled(true);
    settings.setMode(DictationMode::Clean);
}

// Reads the store instead of taking a value, so the constructor and the change signal can share
// it. It needs both m_history and m_retentionRows, which makeHistorySection creates.
void CapturePage::followHistory()
{
    const bool kept = m_view.dependencies().settings.historyEnabled();
    m_history->setOn(kept);
    m_retentionRows->setVisible(kept);
}
