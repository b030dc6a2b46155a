/*
 * Builds one row per speaker number found in the transcript and ties its field to the model's
 * drafts in both directions. Typing goes to setDraft(), whose draftsChanged comes back to
 * showDrafts(); Return and the two buttons pass m_entry to the model, which hands the drafts to
 * the store. The rows are made once, in the constructor: setEntry() replaces only the entry handed
 * on, not the fields.
 */
#include "history/HistorySpeakerNaming.h"

#include "core/SpeakerNames.h"
#include "design/TamsoFieldBackground.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "history/HistoryTexts.h"
#include "history/HistoryViewModel.h"
#include "meetings/SpeakerLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

HistorySpeakerNaming::HistorySpeakerNaming(const HistoryEntry& entry, HistoryCardContext context, QWidget* parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_context(context)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(WidgetBuilders::divider(this));

    auto* explanation = new TamsoLabel(HistoryTexts::namingExplanation, this);
    explanation->tamsoLeading(12, 1.5);
    setTextColour(*explanation, TamsoPalette::alpha48());
    auto* explanationRow = WidgetBuilders::padded(explanation, QMargins(22, 12, 22, 0), this);
    column->addWidget(explanationRow);

    for (const QString& number : SpeakerLabels::numbers(m_entry.text)) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(22, 0, 22, 0);
        line->setSpacing(12);
        auto* label = WidgetBuilders::plainLabel(SpeakerNames::labelPrefix.toString() + number, row);
        label->setFont(TamsoType::sans(13));
        setTextColour(*label, TamsoPalette::alpha56());
        // The same width in every row, so that the fields start at one edge.
        label->setFixedWidth(92);
        line->addWidget(label);
        auto* field = new QLineEdit(row);
        field->setPlaceholderText(HistoryTexts::namePlaceholder);
        tamsoField(*field, 30);
        line->addWidget(field, 1);
        // textEdited comes from the user's editing alone, not from setText(), so what showDrafts()
        // writes does not return as a new draft.
        connect(field, &QLineEdit::textEdited, this,
                [this, number](const QString& name) { m_context.model.setDraft(number, name); });
        connect(field, &QLineEdit::returnPressed, this, [this] { m_context.model.submitNames(m_entry); });
        // The map sorts its keys as text ("10" before "2"); the rows on screen keep the order of
        // numbers().
        m_fields.insert(number, field);
        column->addWidget(row);
    }

    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(22, 0, 22, 16);
    buttonRow->setSpacing(8);
    // m_swap stays null when the transcript lacks speaker 1 or 2, so callers of swapButton() have
    // to check.
    if (HistoryViewModel::canSwapSpeakers(m_entry)) {
        m_swap = new TamsoScrambleButton(HistoryTexts::swapSpeakers, TamsoScrambleButton::Style::Quiet, m_context.clock,
                                         m_context.scheduler, m_context.random, buttons);
        connect(m_swap, &QAbstractButton::clicked, this, [this] { m_context.model.swapSpeakers(m_entry); });
        buttonRow->addWidget(m_swap);
    }
    // Holds "Apply names" at the right edge, with or without the swap button.
    buttonRow->addStretch(1);
    m_apply = new TamsoScrambleButton(HistoryTexts::applyNames, TamsoScrambleButton::Style::Solid, m_context.clock,
                                      m_context.scheduler, m_context.random, buttons);
    connect(m_apply, &QAbstractButton::clicked, this, [this] { m_context.model.applyNames(m_entry); });
    buttonRow->addWidget(m_apply);
    column->addWidget(buttons);

    connect(&m_context.model, &HistoryViewModel::draftsChanged, this, &HistorySpeakerNaming::showDrafts);
    // draftsChanged tells only of later changes; the drafts already loaded are put in the fields
    // here.
    showDrafts();
}

void HistorySpeakerNaming::showDrafts()
{
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field) {
        // A number without a draft gives an empty text: with a draft for speaker 1 only, the field
        // of speaker 2 is blank and shows its placeholder.
        const QString draft = m_context.model.draft(field.key());
        // Only a change from elsewhere (a swap) is put back: the cursor stays where the user types.
        if (field.value()->text() != draft)
            field.value()->setText(draft);
    }
}
