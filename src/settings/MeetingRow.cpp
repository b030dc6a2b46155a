/*
 * Shows one meeting record as a row whose widgets are created once and filled from the stored copy
 * by follow(). The constructor and setRecord both end there, so a new row and an updated one get
 * their texts and tags by the same path. Pressing the button only emits the record's id; opening
 * the meeting is left to whoever is connected.
 */
#include "settings/MeetingRow.h"

#include "design/ElidedLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoSection.h"
#include "design/TamsoTag.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "meetings/IcuDateFormatter.h"
#include "settings/MeetingsPageLines.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The context is copied, but its members are references, so the formatter, clock, scheduler and
// random source must outlive the row.
MeetingRow::MeetingRow(const MeetingRecord& record, Context context, QWidget* parent)
    : QWidget(parent)
    , m_record(record)
    , m_context(context)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(TamsoSection::contentSpacing);
    m_divider = SettingsView::rowDivider(this);
    column->addWidget(m_divider);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Labels start empty and get their text from follow() at the end. They are given the row as
    // parent because the nested layouts have none until they are added.
    m_title = new ElidedLabel(QString(), this);
    m_title->setFont(TamsoType::sans(13));
    setTextColour(*m_title, TamsoPalette::ink());
    texts->addWidget(m_title);
    auto* details = new QHBoxLayout;
    details->setSpacing(8);
    m_date = WidgetBuilders::detailLabel(QString(), TamsoPalette::alpha40(), this);
    details->addWidget(m_date);
    m_length = WidgetBuilders::detailLabel(QString(), TamsoPalette::alpha40(), this);
    details->addWidget(m_length);
    details->addStretch(1);
    texts->addLayout(details);
    row->addLayout(texts, 1);

    m_notes = new TamsoTag(SettingsTexts::notesTag.toString(), TamsoPalette::forest(), this);
    row->addWidget(m_notes, 0, Qt::AlignVCenter);
    m_sent = new TamsoTag(SettingsTexts::sentTag.toString(), TamsoPalette::forest(), this);
    row->addWidget(m_sent, 0, Qt::AlignVCenter);
    m_open = new TamsoScrambleButton(SettingsTexts::openMeeting.toString(), TamsoScrambleButton::Style::Quiet,
                                     m_context.clock, m_context.scheduler, m_context.random, this);
    // The id is read at the press, so it is that of the record shown then.
    connect(m_open, &QAbstractButton::clicked, this, [this] { emit openRequested(m_record.id); });
    row->addWidget(m_open, 0, Qt::AlignVCenter);
    column->addLayout(row);
    follow();
}

// An equal record returns early, which lets the page pass every kept row its record on each update
// without relaying texts.
void MeetingRow::setRecord(const MeetingRecord& record)
{
    if (record == m_record)
        return;
    m_record = record;
    follow();
}

// A box layout leaves out a hidden widget together with its spacing, so the first row starts
// directly at its title.
void MeetingRow::setFirst(bool first)
{
    m_divider->setVisible(!first);
}

void MeetingRow::follow()
{
    m_title->setFullText(m_record.title);
    m_date->setText(m_context.dates.format(m_record.startedAt));
    m_length->setText(QString::number(MeetingsPageLines::durationMinutes(m_record.startedAt, m_record.endedAt))
                      + SettingsTexts::minutesSuffix.toString());
    // Each tag follows one optional field: an analysis shows "Notes", an upload time shows "Sent".
    // Both are set every time, so a tag also goes away when its field is emptied.
    m_notes->setVisible(m_record.analysis.has_value());
    m_sent->setVisible(m_record.uploadedAt.has_value());
}
