/*
 * Builds the recording card, the meeting switches and the recent list, and redraws them from the
 * stores, the recorder and the two services. Signals lead to follow methods that return at once
 * while the page is not visible; showEvent then catches up by calling them together. Switches
 * write to the settings store and are set again when it reports the change. Two coroutines wait
 * for outside answers, the calendar permission and the usage budget, and check that the page still
 * exists before they touch it. A counter of showings keeps a late usage answer from being drawn by
 * a showing that did not ask for it.
 */
#include "settings/MeetingsPage.h"

#include "core/LinuxDesktopTexts.h"
#include "core/SettingsStore.h"
#include "core/TamsoAccountStore.h"
#include "design/ClampedPlainText.h"
#include "design/ElidedLabel.h"
#include "design/TamsoButton.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoSection.h"
#include "design/TamsoToggleRow.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "meetings/MeetingStore.h"
#include "meetings/capture/MeetingRecorder.h"
#include "meetings/detection/AppointmentsSync.h"
#include "meetings/detection/CalendarWatch.h"
#include "meetings/notes/MeetingUsage.h"
#include "platform/Clock.h"
#include "settings/MeetingRow.h"
#include "settings/MeetingsPageLines.h"
#include "settings/SettingsLabels.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A plain block of colour: the recording square and the budget bar.
QWidget* swatch(QSize size, const QColor& colour, QWidget* parent)
{
    // A plain QWidget paints no background of its own; filling it automatically makes the
    // palette's Window colour visible. setSwatchColour relies on this and changes only that
    // colour.
    auto* block = new QWidget(parent);
    block->setFixedSize(size);
    block->setAutoFillBackground(true);
    QPalette colours = block->palette();
    colours.setColor(QPalette::Window, colour);
    block->setPalette(colours);
    return block;
}

void setSwatchColour(QWidget& block, const QColor& colour)
{
    QPalette colours = block.palette();
    colours.setColor(QPalette::Window, colour);
    block.setPalette(colours);
}

// Sets the Text role, where the swatches use Window. The palette is copied, changed and set again,
// since the one a widget returns is read-only.
void setPlainTextColour(ClampedPlainText& text, const QColor& colour)
{
    QPalette colours = text.palette();
    colours.setColor(QPalette::Text, colour);
    text.setPalette(colours);
}

// The layout installs itself on the widget, so the widget must not have one yet. Without margins,
// the row's edges line up with its neighbours in the section.
QHBoxLayout* bareRow(QWidget* widget, int spacing)
{
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// Covers both ways access can be refused. With any other status the calendar row keeps its
// ordinary detail text.
bool calendarDeclined(CalendarAuthorization status)
{
    return status == CalendarAuthorization::Restricted || status == CalendarAuthorization::Denied;
}

} // namespace

MeetingsPage::MeetingsPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    auto* column = SettingsView::makePageColumn(this);
    column->addWidget(makeMeetingsSection());
    column->addWidget(makeRecentSection());
    column->addStretch(1);

    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    connect(&dependencies.settings, &SettingsStore::changed, this, &MeetingsPage::followSettings);
    connect(&dependencies.account, &TamsoAccountStore::changed, this, &MeetingsPage::followSettings);
    connect(&dependencies.recorder, &MeetingRecorder::phaseChanged, this, &MeetingsPage::followRecorder);
    connect(&dependencies.recorder, &MeetingRecorder::titleChanged, this, &MeetingsPage::followRecorder);
    connect(&dependencies.meetings, &MeetingStore::meetingsChanged, this, &MeetingsPage::followMeetings);
    // The loop needs signals of one identical signature, because the list's element type is
    // deduced from them. A signal with other arguments needs its own connect.
    for (auto changed : {&AppointmentsSync::upcomingChanged, &AppointmentsSync::lastSyncAtChanged,
                         &AppointmentsSync::lastErrorChanged})
        connect(&dependencies.appointments, changed, this, &MeetingsPage::followAppointments);
    connect(&dependencies.usage, &MeetingUsage::budgetChanged, this, &MeetingsPage::followUsage);
    connect(&dependencies.usage, &MeetingUsage::lastErrorChanged, this, &MeetingsPage::followUsage);
    followAll();
}

MeetingsPage::~MeetingsPage() = default;

QWidget* MeetingsPage::makeMeetingsSection()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    SettingsStore& settings = dependencies.settings;
    TamsoSection* section = SettingsView::section(SettingsTexts::meetingsSection.toString(),
                                                  LinuxDesktopTexts::meetingsSubtitle.onLinux.toString(), this);

    auto* card = new QWidget(section);
    QHBoxLayout* cardRow = bareRow(card, 12);
    // Created without text; the label comes from followRecorder, which chooses it by the
    // recorder's phase.
    m_recordButton =
        new TamsoButton(QString(), TamsoSolidButtonStyle {.fullWidth = false, .height = 30, .large = false},
                        dependencies.clock, dependencies.scheduler, card);
    connect(m_recordButton, &QAbstractButton::clicked, this, &MeetingsPage::pressRecord);
    cardRow->addWidget(m_recordButton, 0, Qt::AlignVCenter);
    auto* status = new QHBoxLayout;
    status->setSpacing(7);
    m_recordingMark = swatch({7, 7}, TamsoPalette::forest(), card);
    status->addWidget(m_recordingMark, 0, Qt::AlignVCenter);
    // The recorder's title is as typed or as a calendar named it: one plain line.
    m_recordLine = new ElidedLabel(QString(), card);
    m_recordLine->setFont(TamsoType::sans(12));
    status->addWidget(m_recordLine, 1, Qt::AlignVCenter);
    cardRow->addLayout(status, 1);
    section->addContent(card);

    // Puts a hairline before each switch, the first one included, since the recording card stands
    // above it. It captures locals by reference and so must not be kept beyond this function.
    const auto toggleRow = [&](QStringView title, const std::optional<QString>& detail, bool on) {
        section->addContent(SettingsView::rowDivider(section));
        auto* row =
            new TamsoToggleRow(title.toString(), detail, on, true, dependencies.clock, dependencies.scheduler, section);
        section->addContent(row);
        return row;
    };
    m_autoDetect = toggleRow(SettingsTexts::autoDetectTitle, LinuxDesktopTexts::autoDetectDetail.onLinux.toString(),
                             settings.meetingsAutoDetect());
    connect(m_autoDetect, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setMeetingsAutoDetect);
    m_recordScreen =
        toggleRow(SettingsTexts::recordScreenTitle, LinuxDesktopTexts::recordScreenDetail.onLinux.toString(),
                  settings.meetingsRecordScreen());
    connect(m_recordScreen, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setMeetingsRecordScreen);
    // Starts with the wording for an unlinked account; followSettings replaces it and enables or
    // disables the row according to the sign-in. The calendar sync row below works the same way.
    m_autoAnalyze = toggleRow(SettingsTexts::autoAnalyzeTitle, SettingsTexts::autoAnalyzeUnlinked.toString(),
                              settings.meetingsAutoAnalyze());
    connect(m_autoAnalyze, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setMeetingsAutoAnalyze);
    m_calendarSync = toggleRow(SettingsTexts::calendarSyncTitle, SettingsTexts::calendarSyncUnlinked.toString(),
                               settings.meetingsCalendarSync());
    connect(m_calendarSync, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setMeetingsCalendarSync);
    m_desktopCalendar =
        toggleRow(SettingsTexts::desktopCalendarTitle, LinuxDesktopTexts::desktopCalendarDetail.onLinux.toString(),
                  settings.meetingsMacCalendar());
    // Unlike the other switches this one does not go straight to the store, because turning it on
    // may first need the desktop's permission. The setting behind it is the store's
    // meetingsMacCalendar.
    connect(m_desktopCalendar, &TamsoToggleRow::toggleRequested, this, &MeetingsPage::setDesktopCalendar);

    // Right under the calendar row, without a hairline.
    m_bookingRow = new QWidget(section);
    QHBoxLayout* booking = bareRow(m_bookingRow, 12);
    // The service's error or a booking's names: plain text, two lines at most.
    m_bookingLine = new ClampedPlainText(
        {.size = 12, .lineRatio = 1.0, .lineLimit = 2, .colour = TamsoPalette::alpha56()}, m_bookingRow);
    booking->addWidget(m_bookingLine, 1, Qt::AlignVCenter);
    m_refresh = new TamsoScrambleButton(SettingsTexts::refresh.toString(), TamsoScrambleButton::Style::Quiet,
                                        dependencies.clock, dependencies.scheduler, dependencies.random, m_bookingRow);
    // The result is not read here; it arrives through the AppointmentsSync signals that lead to
    // followAppointments.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_view.dependencies().appointments.refresh(); });
    booking->addWidget(m_refresh, 0, Qt::AlignVCenter);
    section->addContent(m_bookingRow);

    m_budgetRow = new QWidget(section);
    auto* budgetColumn = new QVBoxLayout(m_budgetRow);
    budgetColumn->setContentsMargins(0, 0, 0, 0);
    budgetColumn->setSpacing(TamsoSection::contentSpacing);
    // The hairline lies inside the row, so hiding the row for a signed-out account leaves no stray
    // line behind.
    budgetColumn->addWidget(SettingsView::rowDivider(m_budgetRow));
    auto* budget = new QHBoxLayout;
    budget->setSpacing(10);
    m_budgetBar = swatch({2, 14}, TamsoPalette::forest(), m_budgetRow);
    budget->addWidget(m_budgetBar, 0, Qt::AlignVCenter);
    // Wraps over as many lines as it needs; the service's error shows as it came.
    m_budgetLine = new TamsoLabel(QString(), m_budgetRow);
    m_budgetLine->setFont(TamsoType::sans(12));
    budget->addWidget(m_budgetLine, 1, Qt::AlignVCenter);
    budgetColumn->addLayout(budget);
    section->addContent(m_budgetRow);
    return section;
}

// Adds both the empty-state text and the list; followMeetings shows one of them at a time.
QWidget* MeetingsPage::makeRecentSection()
{
    TamsoSection* section = SettingsView::section(SettingsTexts::recentMeetingsSection.toString(), std::nullopt, this);
    m_nothingRecorded = SettingsLabels::helpText(LinuxDesktopTexts::nothingRecorded.onLinux.toString(), section);
    section->addContent(m_nothingRecorded);
    m_recentList = new QWidget(section);
    // This layout must hold nothing but meeting rows, because followMeetings takes a row's index
    // in it as its place in the list.
    m_recentColumn = new QVBoxLayout(m_recentList);
    m_recentColumn->setContentsMargins(0, 0, 0, 0);
    m_recentColumn->setSpacing(TamsoSection::contentSpacing);
    section->addContent(m_recentList);
    return section;
}

void MeetingsPage::pressRecord()
{
    // Neither is awaited: the recorder reports a failed start itself and
    // opens the review of what it stored. A second press while it starts or
    // stops reaches it again, and it decides.
    MeetingRecorder& recorder = m_view.dependencies().recorder;
    // The button's label is not touched here. It changes when phaseChanged brings the new phase to
    // followRecorder.
    if (recorder.phase().isBusy())
        recorder.stop();
    else
        recorder.start(std::nullopt, u"manual"_s, std::nullopt);
}

// The setting is stored before permission is asked, so the switch can show on while the question
// is open; requestCalendarAccess takes it back if the answer is no. With full access already
// granted nothing is asked, and turning it off never asks.
void MeetingsPage::setDesktopCalendar(bool on)
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    dependencies.settings.setMeetingsMacCalendar(on);
    if (on && dependencies.calendar.authorizationStatus() != CalendarAuthorization::FullAccess)
        requestCalendarAccess();
}

QCoro::Task<> MeetingsPage::requestCalendarAccess()
{
    // The page can be destroyed while the request is pending. The guarded pointer is then null,
    // and nothing may use the page's members after the await before it has been checked.
    QPointer<MeetingsPage> self(this);
    const bool granted = co_await m_view.dependencies().calendar.requestAccess();
    if (!self)
        co_return;
    if (!granted)
        m_view.dependencies().settings.setMeetingsMacCalendar(false);
    ++m_calendarAccessChanged;
    // The row's detail depends on the authorization status, and the page is connected to no signal
    // for that. Without this call the old text could stay, for instance when access was granted
    // and the setting did not change.
    followSettings();
}

void MeetingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming back from the taskbar is no new showing.
    if (event->spontaneous())
        return;
    // Qt marks the widget visible before it delivers this event, so the follow methods called next
    // pass their visibility check.
    ++m_showing;
    followAll();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, so showing the page does not wait for the answer.
    refreshUsage();
}

// Counting the hide as well makes a usage answer that arrives while the page is hidden count as
// outdated.
void MeetingsPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        ++m_showing;
}

// Remembers which showing asked. If that was 4, hiding makes the counter 5 and showing again 6;
// the first answer then finds 4 against 6 and stops, while the second request, which remembered 6,
// draws.
QCoro::Task<> MeetingsPage::refreshUsage()
{
    QPointer<MeetingsPage> self(this);
    const quint64 showing = m_showing;
    // The shared usage takes the answer whenever it comes; this page only
    // while it is still the showing that asked.
    co_await m_view.dependencies().usage.refresh();
    if (!self || showing != self->m_showing)
        co_return;
    // Called directly so that the line is brought up to date even if the refresh emitted neither
    // usage signal.
    followUsage();
}

// False also when a parent is hidden, so signals cost next to nothing while the page is out of
// sight. What was skipped is made up for in showEvent.
bool MeetingsPage::following() const
{
    return isVisible();
}

// Appointments and usage are not named because followSettings ends by calling them.
void MeetingsPage::followAll()
{
    followRecorder();
    followSettings();
    followMeetings();
}

void MeetingsPage::followRecorder()
{
    if (!following())
        return;
    const MeetingRecorder& recorder = m_view.dependencies().recorder;
    const MeetingsPageLines::RecordCard card = MeetingsPageLines::recordCard(recorder.phase(), recorder.title());
    m_recordButton->setText(card.button);
    m_recordingMark->setVisible(card.recording);
    m_recordLine->setFullText(card.line);
    setTextColour(*m_recordLine, card.recording ? TamsoPalette::forest() : TamsoPalette::alpha48());
}

// Also runs on account changes, since signing in or out decides which rows are enabled and shown.
void MeetingsPage::followSettings()
{
    if (!following())
        return;
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    const SettingsStore& settings = dependencies.settings;
    const bool signedIn = dependencies.account.isSignedIn();
    m_autoDetect->setOn(settings.meetingsAutoDetect());
    m_recordScreen->setOn(settings.meetingsRecordScreen());
    m_autoAnalyze->setOn(settings.meetingsAutoAnalyze());
    m_autoAnalyze->setEnabled(signedIn);
    m_autoAnalyze->setDetail(
        (signedIn ? SettingsTexts::autoAnalyzeDetail : SettingsTexts::autoAnalyzeUnlinked).toString());
    m_calendarSync->setOn(settings.meetingsCalendarSync());
    m_calendarSync->setEnabled(signedIn);
    m_calendarSync->setDetail(
        (signedIn ? SettingsTexts::calendarSyncDetail : SettingsTexts::calendarSyncUnlinked).toString());
    m_desktopCalendar->setOn(settings.meetingsMacCalendar());
    m_desktopCalendar->setDetail((calendarDeclined(dependencies.calendar.authorizationStatus())
                                      ? LinuxDesktopTexts::calendarDeclined
                                      : LinuxDesktopTexts::desktopCalendarDetail)
                                     .onLinux.toString());
    // Visibility has to be set before the two calls at the end. They return early for a hidden
    // row, so one that has just been revealed by signing in would otherwise keep its old text.
    m_bookingRow->setVisible(signedIn && settings.meetingsCalendarSync());
    m_budgetRow->setVisible(signedIn);
    followAppointments();
    followUsage();
}

void MeetingsPage::followAppointments()
{
    // isHidden asks whether the row itself was hidden, regardless of its parents, so it reflects
    // what followSettings decided.
    if (!following() || m_bookingRow->isHidden())
        return;
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    const AppointmentsSync& sync = dependencies.appointments;
    const MeetingsPageLines::BookingLine line = MeetingsPageLines::nextAppointmentLine(
        sync.upcoming(), sync.lastSyncAt(), sync.lastError(), dependencies.clock.now(), dependencies.startTimes);
    m_bookingLine->setText(line.text);
    setPlainTextColour(*m_bookingLine, line.isError ? TamsoPalette::crimson() : TamsoPalette::alpha56());
}

void MeetingsPage::followUsage()
{
    if (!following() || m_budgetRow->isHidden())
        return;
    const MeetingUsage& usage = m_view.dependencies().usage;
    m_budgetLine->setText(MeetingsPageLines::meetingBudgetLine(usage.budget(), usage.lastError()));
    // Only the budget decides the colours. An error changes the wording that meetingBudgetLine
    // returns but does not by itself turn the bar and text to honey.
    const bool usedUp = MeetingsPageLines::isBudgetUsedUp(usage.budget());
    setSwatchColour(*m_budgetBar, usedUp ? TamsoPalette::honeyInk() : TamsoPalette::forest());
    setTextColour(*m_budgetLine, usedUp ? TamsoPalette::honeyInk() : TamsoPalette::alpha56());
}

// Reuses rows where it can. With rows A, B, C and a new list D, A, C, a row is made for D, A and C
// are kept, and B is left over in previous and removed. Of a long list only the first recentLimit
// meetings, in the store's order, are shown.
void MeetingsPage::followMeetings()
{
    if (!following())
        return;
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    const QList<MeetingRecord>& meetings = dependencies.meetings.meetings();
    const qsizetype shown = std::min<qsizetype>(meetings.size(), recentLimit);
    m_nothingRecorded->setVisible(meetings.isEmpty());
    m_recentList->setVisible(!meetings.isEmpty());

    // Rows are kept by the record's id, so an unchanged meeting keeps its row.
    QList<MeetingRow*> previous = m_rows;
    QList<MeetingRow*> rows;
    for (qsizetype index = 0; index < shown; ++index) {
        const MeetingRecord& record = meetings.at(index);
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&](const MeetingRow* row) { return row->id() == record.id; });
        MeetingRow* row = nullptr;
        if (kept != previous.end()) {
            row = *kept;
            // A matched row leaves the candidates, so what remains afterwards is exactly what has
            // to go, and no row can be used for two records.
            previous.erase(kept);
            row->setRecord(record);
        } else {
            row = new MeetingRow(
                record, {dependencies.meetingDates, dependencies.clock, dependencies.scheduler, dependencies.random},
                m_recentList);
            connect(row, &MeetingRow::openRequested, this, [this](const QUuid& id) {
                if (m_view.dependencies().showMeeting)
                    m_view.dependencies().showMeeting(id);
            });
        }
        row->setFirst(index == 0);
        rows.append(row);
    }
    // Later, not now: the store may have changed under a press of the row's own button.
    for (MeetingRow* gone : previous) {
        gone->hide();
        // Taken out of the layout now, although deletion waits for the event loop: a leftover item
        // would shift the indexes compared below.
        m_recentColumn->removeWidget(gone);
        gone->deleteLater();
    }
    // In the list's order: a layout keeps the order widgets were inserted in.
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // After each pass the places up to this index are right. With the layout at A, C and D, A,
        // C wanted, D is not found (-1) and goes in at 0; A and C then already stand at 1 and 2
        // and are not touched.
        if (m_recentColumn->indexOf(rows.at(index)) != index) {
            m_recentColumn->removeWidget(rows.at(index));
            m_recentColumn->insertWidget(int(index), rows.at(index));
        }
        // A child created under a parent that is already visible stays hidden until it is shown
        // itself. For a kept row this changes nothing.
        rows.at(index)->show();
    }
    m_rows = rows;
}
