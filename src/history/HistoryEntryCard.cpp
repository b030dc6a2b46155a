/*
 * Shows one history entry as a framed card and keeps it in step with the view model. The
 * constructor builds the header, transcript, tags and menu once; after that setEntry() brings in a
 * changed entry, and the model's copiedIDChanged and namingIDChanged signals drive followCopied()
 * and followNaming(). Clicks only call the model, and the card's look changes when the model
 * reports back. Every part reads m_entry, so it has to be replaced before anything is redrawn from
 * it. The naming panel exists only while the model names this entry as the open one.
 */
#include "history/HistoryEntryCard.h"

#include "core/ReferenceDate.h"
#include "design/ClampedPlainText.h"
#include "design/GridFrame.h"
#include "design/TamsoButton.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoPalette.h"
#include "design/TamsoTag.h"
#include "design/WidgetBuilders.h"
#include "history/HistoryGlyphButton.h"
#include "history/HistorySpeakerNaming.h"
#include "history/HistoryTexts.h"
#include "history/HistoryViewModel.h"
#include "meetings/IcuDateFormatter.h"
#include "meetings/SpeakerLabels.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shared by the header, the transcript and the tag row, so that their left and right edges line
// up.
constexpr int sidePadding = 22;
// Beyond this many seconds from the reference date no clock holds a time.
constexpr double maximumSeconds = 1e12;

} // namespace

// The order matters towards the end: followCopied() and followNaming() use the copy button, the
// tag layout and the column, so they run once those exist.
HistoryEntryCard::HistoryEntryCard(const HistoryEntry& entry, HistoryCardContext context, QWidget* parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_context(context)
{
    auto* frame = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GridFrame(false, frame, this));

    // Header, divider, transcript and tags go in from top to bottom; followNaming() later appends
    // the naming panel below them.
    m_column = new QVBoxLayout(frame);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* header = new QWidget(frame);
    header->setFixedHeight(40);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(sidePadding, 0, sidePadding, 0);
    headerRow->setSpacing(10);
    m_date = WidgetBuilders::detailLabel(formattedDate(), TamsoPalette::alpha40(), header);
    headerRow->addWidget(m_date);
    headerRow->addStretch(1);

    m_copy = new HistoryGlyphButton(TamsoGlyph::Copy, HistoryTexts::copyTooltip, header);
    // This row, a check mark beside a word, is what the copy button shows as its confirmation;
    // followCopied() switches it on and off.
    auto* copied = new QWidget(m_copy);
    auto* copiedRow = new QHBoxLayout(copied);
    copiedRow->setContentsMargins(0, 0, 0, 0);
    copiedRow->setSpacing(5);
    copiedRow->addWidget(new TamsoCheckMark(12, TamsoPalette::forest(), copied));
    copiedRow->addWidget(WidgetBuilders::detailLabel(HistoryTexts::copied, TamsoPalette::forest(), copied));
    m_copy->setConfirmation(copied);
    // The lambda reads m_entry at the moment of the click, so after setEntry() it copies the entry
    // as it is now, not as it was when the card was built.
    connect(m_copy, &QAbstractButton::clicked, this, [this] { m_context.model.copy(m_entry); });
    headerRow->addWidget(m_copy, 0, Qt::AlignVCenter);

    m_delete = new HistoryGlyphButton(TamsoGlyph::Trash, HistoryTexts::deleteTooltip, header);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_context.model.remove(m_entry.id); });
    headerRow->addWidget(m_delete, 0, Qt::AlignVCenter);
    m_column->addWidget(header);
    m_column->addWidget(WidgetBuilders::divider(frame));

    m_transcript = new ClampedPlainText({.size = 14,
                                         .lineRatio = 1.5,
                                         .lineLimit = transcriptLines,
                                         .colour = TamsoPalette::ink(),
                                         .passesContextMenu = true},
                                        frame);
    m_transcript->setMaximumWidth(620);
    m_transcript->setText(HistoryViewModel::shownText(m_entry));
    auto* transcriptBox = new QWidget(frame);
    auto* transcriptRow = new QHBoxLayout(transcriptBox);
    transcriptRow->setContentsMargins(sidePadding, 16, sidePadding, 18);
    // As wide as the card allows up to 620, leading.
    transcriptRow->addWidget(m_transcript, 1);
    // Takes the width left once the transcript has reached its maximum. In a box 800 wide the
    // paddings leave 800 - 44 = 756: the transcript gets 620 and this spacer 136.
    transcriptRow->addStretch(0);
    m_column->addWidget(transcriptBox);

    m_tagRow = new QWidget(frame);
    m_tagLayout = new QHBoxLayout(m_tagRow);
    m_tagLayout->setSpacing(7);
    // Tags go in before the stretch and the naming button. Later rebuilds insert from index 0
    // again, so the tags stay in front of both.
    buildTags();
    m_tagLayout->addStretch(1);
    // Without speaker numbers in the text the button stays null, and followNaming() then keeps the
    // panel shut even if the model names this entry.
    if (!SpeakerLabels::numbers(m_entry.text).isEmpty()) {
        m_namingButton =
            new TamsoButton(HistoryTexts::nameSpeakers, TamsoQuietButtonStyle {.tint = TamsoPalette::alpha56()},
                            m_context.clock, m_context.scheduler, m_tagRow);
        connect(m_namingButton, &QAbstractButton::clicked, this, [this] { m_context.model.toggleNaming(m_entry); });
        m_tagLayout->addWidget(m_namingButton);
    }
    m_column->addWidget(m_tagRow);

    m_menu = new QMenu(this);
    m_menu->addAction(HistoryTexts::copyItem, this, [this] { m_context.model.copyWithoutConfirmation(m_entry); });
    m_menu->addAction(HistoryTexts::deleteItem, this, [this] { m_context.model.remove(m_entry.id); });

    connect(&m_context.model, &HistoryViewModel::copiedIDChanged, this, &HistoryEntryCard::followCopied);
    connect(&m_context.model, &HistoryViewModel::namingIDChanged, this, &HistoryEntryCard::followNaming);
    // The signals report only later changes. A card made while its entry is already confirmed or
    // being named, as when scrolling adds a batch, has to read the current state itself.
    followCopied();
    followNaming();
}

HistoryEntryCard::~HistoryEntryCard() = default;

void HistoryEntryCard::setEntry(const HistoryEntry& entry)
{
    if (entry == m_entry)
        return;
    // m_entry is swapped first because buildTags() and formattedDate() read it; the old entry is
    // kept only to see what changed.
    const HistoryEntry previous = std::exchange(m_entry, entry);
    const QString shown = HistoryViewModel::shownText(m_entry);
    if (shown != m_transcript->text())
        m_transcript->setText(shown);
    // These are the four fields buildTags() reads. A tag drawn from another field needs that field
    // compared here too, or it would go stale.
    if (previous.mode != m_entry.mode || previous.languageCode != m_entry.languageCode
        || previous.includedSystemAudio != m_entry.includedSystemAudio
        || previous.usedSpeakerDiarization != m_entry.usedSpeakerDiarization)
        buildTags();
    if (previous.createdAt != m_entry.createdAt)
        m_date->setText(formattedDate());
    // An open panel holds its own view of the entry and has to be told of the new one.
    if (m_naming)
        m_naming->setEntry(m_entry);
}

// NaN needs the isfinite test, since it compares false with any limit. The limit itself still
// passes: 1e12 seconds, roughly 31,700 years either side of the reference date, is formatted, and
// anything beyond gives an empty line.
QString HistoryEntryCard::formattedDate() const
{
    // A time no clock can hold shows no date rather than a wrong one.
    if (!std::isfinite(m_entry.createdAt) || std::abs(m_entry.createdAt) > maximumSeconds)
        return {};
    return m_context.dates.format(ReferenceDate::addSeconds(m_entry.createdAt));
}

QString HistoryEntryCard::dateLine() const
{
    return m_date->text();
}

// Reads back the property buildTags() sets on each tag, because the label's own text may differ
// from the text it was given.
QStringList HistoryEntryCard::tags() const
{
    QStringList texts;
    for (const QLabel* tag : m_tags)
        texts.append(tag->property("tagText").toString());
    return texts;
}

void HistoryEntryCard::contextMenuEvent(QContextMenuEvent* event)
{
    // exec() runs its own event loop until the menu closes, so model signals can still reach this
    // card meanwhile.
    m_menu->exec(event->globalPos());
}

void HistoryEntryCard::buildTags()
{
    // Deleting a widget also takes it out of its layout, so the row is free of old tags before new
    // ones go in. The list is cleared right after, as its pointers are dead.
    qDeleteAll(m_tags);
    m_tags.clear();
    // The mode is always the first tag; language, system audio and speakers follow if present. An
    // entry with a language and speakers but no system audio gets three tags, at positions 0, 1
    // and 2.
    QStringList texts {m_entry.mode};
    if (m_entry.languageCode)
        texts.append(*m_entry.languageCode);
    if (m_entry.includedSystemAudio)
        texts.append(HistoryTexts::systemAudioTag);
    if (m_entry.usedSpeakerDiarization)
        texts.append(HistoryTexts::speakersTag);
    int index = 0;
    for (const QString& text : texts) {
        auto* tag = new TamsoTag(text, TamsoPalette::forest(), m_tagRow);
        // The mode and the language come from the file: shown as they are, never as markup.
        tag->setTextFormat(Qt::PlainText);
        tag->setProperty("tagText", text);
        m_tagLayout->insertWidget(index++, tag);
        m_tags.append(tag);
    }
}

void HistoryEntryCard::followCopied()
{
    // The model holds a single copied id, so confirming one card ends the confirmation on the
    // others. Cards that share an id confirm together.
    m_copy->setConfirming(m_context.model.copiedID() == m_entry.id);
}

// Safe to call repeatedly: a panel is made only if none is open and removed only if one is, so a
// change that concerns another card leaves this one's panel as it is.
void HistoryEntryCard::followNaming()
{
    const bool open = m_context.model.namingID() == m_entry.id && m_namingButton;
    // The space under the tags shrinks from 16 to 12 while the panel stands below them.
    m_tagLayout->setContentsMargins(sidePadding, 0, sidePadding, open ? 12 : 16);
    if (m_namingButton)
        m_namingButton->setText(open ? HistoryTexts::done : HistoryTexts::nameSpeakers);
    if (open && !m_naming) {
        // The parent is the frame that m_column lays out, the same one the other rows have.
        m_naming = new HistorySpeakerNaming(m_entry, m_context, m_tagRow->parentWidget());
        m_column->addWidget(m_naming);
    } else if (!open && m_naming) {
        // Later: the panel's own button may be what closed it.
        m_naming->hide();
        // Leaves the column now, so the card can shrink without waiting for the deletion.
        m_column->removeWidget(m_naming);
        m_naming->deleteLater();
        // Cleared at once: setEntry() then no longer reaches the panel awaiting deletion, and the
        // next opening builds a new one.
        m_naming = nullptr;
    }
}
