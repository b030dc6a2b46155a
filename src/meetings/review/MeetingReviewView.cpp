/*
 * Builds the review of one meeting and keeps it up to date, looking the record up by its
 * identifier whenever it is needed. Signals from the store, the meeting-notes service and the
 * account lead to refresh(), which works out texts and states with the model's functions, compares
 * them with what was last shown and makes only the differing sections again. Presses go the other
 * way: they change the store or start work in the service, and the result shows when a signal
 * comes back. Typed names live in drafts until they are applied. Section builders read the
 * remembered values, so refresh() must store these before calling them.
 */
#include "meetings/review/MeetingReviewView.h"

#include "core/SpeakerNames.h"
#include "core/TamsoAccountStore.h"
#include "design/ClampedPlainText.h"
#include "design/ElidedLabel.h"
#include "design/TamsoButton.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoEyebrow.h"
#include "design/TamsoFieldBackground.h"
#include "design/TamsoHeadline.h"
#include "design/TamsoMesh.h"
#include "design/TamsoPalette.h"
#include "design/TamsoPill.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoScrollView.h"
#include "design/TamsoSection.h"
#include "design/TamsoTag.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "design/WindowPlacement.h"
#include "meetings/MeetingStore.h"
#include "meetings/MeetingTalkRatio.h"
#include "meetings/SpeakerLabels.h"
#include "meetings/notes/MeetingIntelligence.h"
#include "meetings/review/MeetingReviewModel.h"
#include "meetings/review/MeetingReviewTexts.h"
#include "meetings/review/PixelBar.h"
#include "meetings/review/ReadingGrid.h"
#include "meetings/review/RowPages.h"
#include "platform/Clipboard.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace Model = MeetingReviewModel;

// What the sections were last made from.
struct MeetingReviewView::Shown
{
    // Nothing is made before the first refresh.
    bool made = false;
    // The header is made from these four together: a change in one of them replaces the whole
    // header.
    QString title;
    QString subtitle;
    Model::Pill pill;
    QStringList tags;

    // Kept whole and compared by value, so notes that were written again replace the section even
    // though the case stays Notes.
    std::optional<MeetingAnalysis> analysis;
    // This starting value decides nothing: on the first refresh `made` is still false, and that
    // alone makes every section.
    Model::NotesCase notesCase = Model::NotesCase::LinkAccount;
    bool analysing = false;
    bool available = false;

    // What "Who is who" and the talk ratio were made from: compared as they
    // are, since texts made for each of tens of thousands of speakers on every
    // change would cost more than the rows that show.
    QStringList speakers;
    QList<MeetingSegment> segments;
    std::optional<QMap<QString, SpeakerSource>> sources;
    // Counted from `segments` and used again while the turns are equal, so that a new name or an
    // upload doesn't set off another count.
    QList<TalkShare> shares;
    // Held apart from `names`, which belongs to the transcript: the two are brought up to date by
    // different branches of refresh().
    QMap<QString, QString> talkNames;
    // The stored transcript and names it was shown with: putting the names in
    // goes over the whole text.
    QString storedTranscript;
    QMap<QString, QString> names;
};

namespace {

// The status pill's hairline, as a share of its text's colour.
constexpr qreal pillFrameOpacity = 0.22;

QLabel* textLabel(const QString& text, qreal size, const QColor& colour, QWidget* parent)
{
    QLabel* label = WidgetBuilders::plainLabel(text, parent);
    label->setFont(TamsoType::sans(size));
    setTextColour(*label, colour);
    return label;
}

// Text from outside (notes, first words, errors): plain, selectable, wrapping.
ClampedPlainText* outsideText(const QString& text, qreal size, int lineLimit, const QColor& colour, QWidget* parent)
{
    // A line limit of 0 means the whole text. The notes pass 0, a speaker's first words 2, and the
    // transcript switches between 0 and its own limit.
    auto* view =
        new ClampedPlainText({.size = size, .lineRatio = 1.5, .lineLimit = lineLimit, .colour = colour}, parent);
    view->setMaximumWidth(MeetingReviewView::textWidth);
    view->setText(text);
    return view;
}

// The layout comes back without an owner: the caller must give it to a widget with setLayout() or
// to another layout with addLayout(). The margins are set to 0 because a layout otherwise takes
// them from the style, which would push the rows out of line with the section.
QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

MeetingReviewView::MeetingReviewView(Dependencies dependencies, const QUuid& meetingId, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_meetingId(meetingId)
    , m_shown(std::make_unique<Shown>())
{
    // The drafts are loaded from the stored names here and nowhere else. refresh() leaves them
    // alone, so a change to the record doesn't overwrite what is being typed. It has to happen
    // before the refresh() at the end, because the name fields take their text from the drafts.
    const std::optional<MeetingRecord> stored = record();
    m_drafts = stored ? stored->speakerNames : QMap<QString, QString> {};

    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);

    m_deleted = textLabel(MeetingReviewTexts::deleted.toString(), 13, TamsoPalette::alpha48(), this);
    m_deleted->setAlignment(Qt::AlignCenter);
    // This text and the meeting below both ask for the full height, but refresh() shows one of
    // them at a time.
    m_page->addWidget(m_deleted, 1);

    m_meeting = new QWidget(this);
    m_meetingColumn = new QVBoxLayout(m_meeting);
    m_meetingColumn->setContentsMargins(0, 0, 0, 0);
    m_meetingColumn->setSpacing(0);
    m_page->addWidget(m_meeting, 1);

    m_header = new QWidget(m_meeting);
    m_meetingColumn->addWidget(m_header);
    m_meetingColumn->addWidget(WidgetBuilders::divider(m_meeting));
    m_saveFailed = textLabel(MeetingReviewTexts::saveFailed.toString(), 12, TamsoPalette::crimson(), m_meeting);
    m_saveFailed->setWordWrap(true);
    m_meetingColumn->addWidget(WidgetBuilders::padded(m_saveFailed, QMargins(24, 8, 24, 8), m_meeting));

    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(24, 36, 24, 64);
    m_column->setSpacing(48);
    // Made once and kept, unlike its neighbours: refresh() only changes its text and whether it
    // shows.
    m_errorRow = makeErrorRow();
    m_column->addWidget(m_errorRow);
    m_notes = new QWidget(content);
    m_column->addWidget(m_notes);
    m_speakers = new QWidget(content);
    m_column->addWidget(m_speakers);
    m_talkRatio = new QWidget(content);
    m_column->addWidget(m_talkRatio);
    // Also made once, so an opened transcript stays open when a new name changes its text.
    m_transcriptSection = makeTranscript();
    m_column->addWidget(m_transcriptSection);
    m_column->addStretch(1);
    // Must be there before the first refresh(), since the speaker and talk ratio rows are given
    // this scroll view when they are made.
    m_scroll = new TamsoScrollView(content, m_meeting);
    m_meetingColumn->addWidget(m_scroll, 1);

    m_meetingColumn->addWidget(WidgetBuilders::divider(m_meeting));
    m_meetingColumn->addWidget(makeFooter());

    // The signals below all lead to the same comparison, and refresh() needs no word of what
    // changed. One that concerns another meeting costs a comparison but makes nothing new.
    connect(&m_dependencies.store, &MeetingStore::meetingsChanged, this, &MeetingReviewView::refresh);
    connect(&m_dependencies.store, &MeetingStore::lastSaveFailedChanged, this, &MeetingReviewView::refresh);
    connect(&m_dependencies.intelligence, &MeetingIntelligence::analysingChanged, this, &MeetingReviewView::refresh);
    connect(&m_dependencies.intelligence, &MeetingIntelligence::uploadingChanged, this, &MeetingReviewView::refresh);
    connect(&m_dependencies.intelligence, &MeetingIntelligence::errorsChanged, this, &MeetingReviewView::refresh);
    connect(&m_dependencies.account, &TamsoAccountStore::changed, this, &MeetingReviewView::refresh);
    refresh();
}

// Defined here because Shown is complete only in this file: the unique_ptr that holds it can't
// delete an incomplete type.
MeetingReviewView::~MeetingReviewView() = default;

// Looks the meeting up anew on each call and gives nullopt once it is deleted. The meeting can go
// while the window is open, so callers test the result before they use it.
std::optional<MeetingRecord> MeetingReviewView::record() const
{
    return m_dependencies.store.meeting(m_meetingId);
}

bool MeetingReviewView::movieExists(const MeetingRecord& record) const
{
    // A stored path isn't enough, since the file can be moved or deleted outside the program. The
    // disk is asked on each call, and a folder at that path doesn't count.
    return record.recordingPath && QFileInfo(*record.recordingPath).isFile();
}

void MeetingReviewView::refresh()
{
    const std::optional<MeetingRecord> stored = record();
    m_deleted->setVisible(!stored);
    m_meeting->setVisible(stored.has_value());
    // The sections and what is remembered of them stay as they were, only hidden, so the two still
    // match each other.
    if (!stored)
        return;
    const MeetingRecord& meeting = *stored;
    const MeetingIntelligence& intelligence = m_dependencies.intelligence;
    const bool analysing = intelligence.analysing().contains(m_meetingId);
    const bool uploading = intelligence.uploading().contains(m_meetingId);
    const bool available = intelligence.isAvailable();
    const bool movie = movieExists(meeting);
    Shown& shown = *m_shown;

    const QString subtitle = Model::subtitle(meeting, m_dependencies.dates);
    const Model::Pill pill = Model::pill(meeting, analysing, uploading);
    // Taken before `made` is set further down: the branches below go by this copy, and would skip
    // the first build if they read `made` itself.
    const bool first = !shown.made;
    const bool segmentsChanged = first || meeting.segments != shown.segments;
    const QList<TalkShare> shares = segmentsChanged ? MeetingTalkRatio::shares(meeting.segments) : shown.shares;
    // The shares already hold the speakers in the right order; only when there are none is the
    // record asked. makeTalkRatio() allows for speakers without shares and then shows its heading
    // alone.
    const QStringList speakers = shares.isEmpty() ? meeting.speakerNumbers() : Model::speakersOf(shares);
    const QStringList tags = Model::tags(meeting, speakers.size(), movie);
    shown.made = true;
    if (first || meeting.title != shown.title || subtitle != shown.subtitle || !(pill == shown.pill)
        || tags != shown.tags) {
        // Stored before makeHeader() runs, because it reads the subtitle, pill and tags from here.
        // Called the other way round, it would show the previous ones.
        shown.title = meeting.title;
        shown.subtitle = subtitle;
        shown.pill = pill;
        shown.tags = tags;
        replace(*m_meetingColumn, m_header, makeHeader(meeting));
    }
    // The parent, not the label: the label sits in a padded wrapper, whose 8 pixels above and
    // below would stay as a gap if only the text were hidden.
    m_saveFailed->parentWidget()->setVisible(m_dependencies.store.lastSaveFailed());

    // A meeting without an error gives an empty string here, and that hides the row.
    const QString error = intelligence.errors().value(m_meetingId);
    m_errorText->setText(error);
    m_errorRow->setVisible(!error.isEmpty());

    const Model::NotesCase notesCase = Model::notesCase(meeting, analysing, available);
    // The case alone wouldn't do. The "Analyse again" button depends on `analysing` and
    // `available` as well, and these can change while the case stays Notes.
    if (first || notesCase != shown.notesCase || meeting.analysis != shown.analysis || analysing != shown.analysing
        || available != shown.available) {
        shown.notesCase = notesCase;
        shown.analysis = meeting.analysis;
        shown.analysing = analysing;
        shown.available = available;
        replace(*m_column, m_notes, makeNotes(meeting));
    }

    // Made again only when the speakers, their turns or their sides change: a name being typed keeps its focus.
    const bool speakersChanged = speakers != shown.speakers;
    if (first || speakersChanged || segmentsChanged || meeting.speakerSources != shown.sources) {
        shown.speakers = speakers;
        shown.sources = meeting.speakerSources;
        replace(*m_column, m_speakers, makeSpeakers(meeting, speakers));
    }

    if (first || speakersChanged || segmentsChanged) {
        // Set before makeTalkRatio(), which takes its number of rows from the shares and whose
        // rows read the names. Remembering the turns here also ends `segmentsChanged`: the next
        // refresh compares with these.
        shown.segments = meeting.segments;
        shown.shares = shares;
        shown.talkNames = meeting.speakerNames;
        replace(*m_column, m_talkRatio, makeTalkRatio(speakers));
    } else if (meeting.speakerNames != shown.talkNames) {
        // New names only: the rows made so far take them in place.
        shown.talkNames = meeting.speakerNames;
        // Goes by the labels, not the shares, because rows may still be waiting to be made: with
        // 500 shares and 40 rows made, 40 labels change. The other rows read the new names when
        // they are made.
        for (qsizetype index = 0; index < m_talkNames.size(); ++index)
            m_talkNames[index]->setFullText(SpeakerLabels::name(shown.shares.at(index).speaker, shown.talkNames));
    }

    if (first || meeting.transcript != shown.storedTranscript || meeting.speakerNames != shown.names) {
        shown.storedTranscript = meeting.transcript;
        shown.names = meeting.speakerNames;
        m_transcript->setText(Model::transcript(meeting));
    }
    // Runs on each refresh of a stored meeting without a comparison first. It makes no widgets, it
    // only sets titles, visibility and enabled states on ones that were made once.
    followFooter(meeting);
}

// Puts the new section in the old one's place, so the order in the column stays the same whichever
// section is rebuilt. `current` must be in `layout`: otherwise indexOf() gives -1 and
// insertWidget() adds at the end. It is a reference to the view's own pointer, which therefore
// points to the new widget on return.
void MeetingReviewView::replace(QBoxLayout& layout, QWidget*& current, QWidget* replacement)
{
    const int index = layout.indexOf(current);
    layout.insertWidget(index, replacement);
    // Later: a button of the old one may be what asked for this.
    current->hide();
    current->deleteLater();
    current = replacement;
}

QWidget* MeetingReviewView::makeHeader(const MeetingRecord& record)
{
    auto* header = new TamsoMesh(TamsoMesh::Tone::green, 0.5, m_meeting);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(10);

    QHBoxLayout* top = row(0);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(6);
    titleBlock->addWidget(new TamsoHeadline(record.title, 26, true, std::nullopt, header));
    titleBlock->addWidget(textLabel(m_shown->subtitle, 12, TamsoPalette::alpha56(), header));
    // All spare width goes to the title block, so the pill keeps its own size at the right edge.
    top->addLayout(titleBlock, 1);
    top->addSpacing(16);
    auto* pill = new TamsoPill(pillFrameOpacity, header);
    pill->set(m_shown->pill.text, m_shown->pill.colour);
    top->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(top);

    if (!m_shown->tags.isEmpty()) {
        QHBoxLayout* tags = row(7);
        for (const QString& tag : m_shown->tags)
            tags->addWidget(new TamsoTag(tag, TamsoPalette::forest(), header));
        tags->addStretch(1);
        column->addLayout(tags);
    }
    return header;
}

QWidget* MeetingReviewView::makeErrorRow()
{
    auto* error = new QWidget;
    QHBoxLayout* line = row(10);
    error->setLayout(line);
    auto* bar = new QWidget(error);
    bar->setFixedSize(2, 14);
    // A plain QWidget paints no background of its own. With this it fills itself with its
    // palette's Window colour, set just below.
    bar->setAutoFillBackground(true);
    QPalette colours = bar->palette();
    colours.setColor(QPalette::Window, TamsoPalette::crimson());
    bar->setPalette(colours);
    line->addWidget(bar, 0, Qt::AlignTop);
    m_errorText = textLabel({}, 12, TamsoPalette::crimson(), error);
    m_errorText->setWordWrap(true);
    // Lets the user mark an error and copy it, with the mouse or from the keyboard.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    line->addWidget(m_errorText, 1);
    return error;
}

QWidget* MeetingReviewView::makeNotes(const MeetingRecord& record)
{
    auto* section = new TamsoSection(MeetingReviewTexts::notes.toString(), Model::notesSubtitle(record));
    // Holds only `this` and reads the identifier at the press, so the button doesn't keep the
    // record it was made from. The first analysis and a repeated one both start here.
    const auto startAnalysis = [this] {
        m_dependencies.intelligence.analyze(m_meetingId);
    };

    switch (m_shown->notesCase) {
    case Model::NotesCase::Notes: {
        // The Notes case stands for a record that has an analysis; that is the precondition for
        // reading the optional without a test.
        const MeetingAnalysis& analysis = *record.analysis;
        section->addContent(outsideText(analysis.summary, 14, 0, TamsoPalette::ink(), section));
        for (const Model::NotesList& list : Model::notesLists(analysis)) {
            auto* block = new QWidget(section);
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, 6, 0, 0);
            column->setSpacing(8);
            column->addWidget(new TamsoEyebrow(list.title, TamsoPalette::alpha40(), block));
            // An empty list needs a text of its own to come this way. Without one the loop below
            // runs zero times and the heading stands alone.
            if (list.items.isEmpty() && !list.emptyText.isEmpty()) {
                column->addWidget(textLabel(list.emptyText, 12, TamsoPalette::alpha48(), block));
            } else {
                for (const QString& item : list.items) {
                    QHBoxLayout* line = row(10);
                    auto* square = new QWidget(block);
                    square->setFixedSize(5, 5);
                    square->setAutoFillBackground(true);
                    QPalette colours = square->palette();
                    colours.setColor(QPalette::Window, TamsoPalette::forest());
                    square->setPalette(colours);
                    auto* squareColumn = new QVBoxLayout;
                    // Sets the square beside the middle of the first line. With the text size
                    // taken as pixels, 13 times the line ratio of 1.5 is 19.5, with its middle at
                    // 9.75; the square's middle is at 7 + 2.5 = 9.5. The stretch under it keeps it
                    // there when the item wraps.
                    squareColumn->setContentsMargins(0, 7, 0, 0);
                    squareColumn->addWidget(square);
                    squareColumn->addStretch(1);
                    line->addLayout(squareColumn);
                    line->addWidget(outsideText(item, 13, 0, TamsoPalette::ink(), block), 1);
                    column->addLayout(line);
                }
            }
            section->addContent(block);
        }
        const Model::ButtonState again =
            Model::analyseAgain(m_shown->analysing, m_dependencies.intelligence.isAvailable());
        auto* buttons = new QWidget(section);
        QHBoxLayout* line = row(0);
        buttons->setLayout(line);
        line->addStretch(1);
        // Title and enabled state are set once, while the button is made. They stay right because
        // refresh() makes the whole section again when `analysing` or `available` changes.
        auto* button = new TamsoScrambleButton(again.title, TamsoScrambleButton::Style::Quiet, m_dependencies.clock,
                                               m_dependencies.scheduler, m_dependencies.random, buttons);
        button->setEnabled(again.enabled);
        connect(button, &QAbstractButton::clicked, this, startAnalysis);
        line->addWidget(button);
        section->addContent(buttons);
        break;
    }
    case Model::NotesCase::Reading: {
        auto* reading = new QWidget(section);
        QHBoxLayout* line = row(14);
        reading->setLayout(line);
        line->addWidget(new ReadingGrid(m_dependencies.clock, m_dependencies.scheduler, reading));
        line->addWidget(
            textLabel(MeetingReviewTexts::readingExplanation.toString(), 13, TamsoPalette::alpha56(), reading), 1);
        section->addContent(reading);
        break;
    }
    case Model::NotesCase::Analyse: {
        auto* offer = new QWidget(section);
        QHBoxLayout* line = row(12);
        offer->setLayout(line);
        auto* button = new TamsoButton(MeetingReviewTexts::analyse.toString(),
                                       TamsoSolidButtonStyle {.fullWidth = false, .height = 30, .large = false},
                                       m_dependencies.clock, m_dependencies.scheduler, offer);
        connect(button, &QAbstractButton::clicked, this, startAnalysis);
        line->addWidget(button);
        line->addWidget(
            textLabel(MeetingReviewTexts::analyseExplanation.toString(), 12, TamsoPalette::alpha48(), offer), 1);
        section->addContent(offer);
        break;
    }
    case Model::NotesCase::LinkAccount: {
        auto* offer = new QWidget(section);
        QHBoxLayout* line = row(12);
        offer->setLayout(line);
        auto* button =
            new TamsoScrambleButton(MeetingReviewTexts::openSettings.toString(), TamsoScrambleButton::Style::Outline,
                                    m_dependencies.clock, m_dependencies.scheduler, m_dependencies.random, offer);
        // Nothing here waits for the account to be linked: its changed signal runs refresh(),
        // which makes the section again if the case is then another one.
        connect(button, &QAbstractButton::clicked, this, &MeetingReviewView::openSettings);
        line->addWidget(button);
        line->addWidget(textLabel(MeetingReviewTexts::linkExplanation.toString(), 12, TamsoPalette::alpha48(), offer),
                        1);
        section->addContent(offer);
        break;
    }
    }
    return section;
}

QWidget* MeetingReviewView::makeSpeakers(const MeetingRecord& record, const QStringList& speakers)
{
    // Cleared before anything else, the early return included. The old fields and buttons are
    // deleted along with their section, and swapSpeakers() would otherwise reach fields that are
    // gone.
    m_nameFields.clear();
    m_speakerRows = nullptr;
    m_swap = nullptr;
    m_apply = nullptr;
    if (speakers.isEmpty()) {
        // A hidden widget rather than a null pointer: replace() needs something in the column to
        // keep the section's place. It is hidden by hand because a layout otherwise shows the
        // children it is given.
        auto* none = new QWidget;
        none->hide();
        return none;
    }
    auto* section =
        new TamsoSection(MeetingReviewTexts::whoIsWho.toString(), MeetingReviewTexts::whoIsWhoSubtitle.toString());
    // Rows are made in the speakers' order: their first turns are found in one pass over the turns.
    const auto makeRow = [this, record, speakers, firstTurn = qsizetype(0)](qsizetype index, QWidget* parent) mutable {
        // Rows can be made after refresh() has returned, so the record and the speakers are held
        // as copies. `firstTurn` carries on from one row to the next, which is why the lambda is
        // mutable and why the indexes have to rise.
        const QString& speaker = speakers.at(index);
        auto* speakerRow = new QWidget(parent);
        QHBoxLayout* line = row(14);
        speakerRow->setLayout(line);

        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        QHBoxLayout* labels = row(8);
        labels->addWidget(
            new TamsoEyebrow(SpeakerNames::labelPrefix.toString() + speaker, TamsoPalette::alpha40(), speakerRow));
        if (const std::optional<Model::SideTag> side = Model::sideTag(record, speaker))
            labels->addWidget(new TamsoTag(side->text, side->tint, speakerRow));
        labels->addStretch(1);
        column->addLayout(labels);
        column->addWidget(
            outsideText(Model::firstWordsFrom(record, speaker, firstTurn), 12, 2, TamsoPalette::alpha56(), speakerRow));
        line->addLayout(column, 1);

        auto* field = new QLineEdit(speakerRow);
        field->setPlaceholderText(MeetingReviewTexts::namePlaceholder.toString());
        tamsoField(*field, 30);
        field->setFixedWidth(180);
        // From the drafts, not the record, so names that were typed but not applied are still
        // there after the section is made again.
        field->setText(m_drafts.value(speaker));
        // textEdited comes from the user's typing and not from setText(), so filling a field in
        // code doesn't write to the drafts. A field that is emptied stays in the drafts as an
        // empty text for its speaker.
        connect(field, &QLineEdit::textEdited, this,
                [this, speaker](const QString& text) { m_drafts.insert(speaker, text); });
        // Return in one field applies all the drafts, those of the other fields included.
        connect(field, &QLineEdit::returnPressed, this, &MeetingReviewView::applyNames);
        m_nameFields.insert(speaker, field);
        line->addWidget(field, 0, Qt::AlignTop);
        return speakerRow;
    };
    m_speakerRows = new RowPages(speakers.size(), TamsoSection::contentSpacing, makeRow, *m_scroll, section);
    section->addContent(m_speakerRows);

    auto* buttons = new QWidget(section);
    QHBoxLayout* line = row(0);
    buttons->setLayout(line);
    if (Model::canSwap(speakers)) {
        m_swap =
            new TamsoScrambleButton(MeetingReviewTexts::swapSpeakers.toString(), TamsoScrambleButton::Style::Quiet,
                                    m_dependencies.clock, m_dependencies.scheduler, m_dependencies.random, buttons);
        connect(m_swap, &QAbstractButton::clicked, this, &MeetingReviewView::swapSpeakers);
        line->addWidget(m_swap);
    }
    // The stretch is added with or without the swap button, so "Apply names" is at the right edge
    // in both cases.
    line->addStretch(1);
    m_apply = new TamsoScrambleButton(MeetingReviewTexts::applyNames.toString(), TamsoScrambleButton::Style::Solid,
                                      m_dependencies.clock, m_dependencies.scheduler, m_dependencies.random, buttons);
    connect(m_apply, &QAbstractButton::clicked, this, &MeetingReviewView::applyNames);
    line->addWidget(m_apply);
    section->addContent(buttons);
    return section;
}

QWidget* MeetingReviewView::makeTalkRatio(const QStringList& speakers)
{
    // These labels belong to the rows of the section about to be replaced. Left in the list, they
    // would be renamed by refresh() after they were deleted.
    m_talkRatioRows = nullptr;
    m_talkNames.clear();
    if (speakers.isEmpty()) {
        auto* none = new QWidget;
        none->hide();
        return none;
    }
    auto* section = new TamsoSection(MeetingReviewTexts::talkRatio.toString());
    if (m_shown->shares.isEmpty())
        return section;
    const QFont figures = TamsoType::monoTracked(10, 0.8);
    const auto makeRow = [this, shares = m_shown->shares, figures](qsizetype index, QWidget* parent) {
        // The shares are a copy from when the section was made, but the names are read from
        // m_shown as the row is made. A row that first shows after a rename therefore has the new
        // name.
        const Model::ShareRow share = Model::shareRow(shares.at(index), m_shown->talkNames);
        auto* shareRow = new QWidget(parent);
        QHBoxLayout* line = row(12);
        shareRow->setLayout(line);
        // A long name ends in "…" in its column, whole on hover.
        auto* name = new ElidedLabel(share.name, shareRow);
        name->setFont(TamsoType::sans(13));
        setTextColour(*name, TamsoPalette::ink());
        name->setFixedWidth(150);
        // Its own width in the row: an ignored one lets the bar start over the name.
        name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // No index is kept with the label: its position in this list is the position of its share.
        // That holds only while rows are made one after another from 0.
        m_talkNames.append(name);
        line->addWidget(name);
        // The one part that stretches. Name, percent and time take 150 + 40 + 56 pixels and the
        // three gaps 36, so a row 700 wide leaves 418 for the bar. With these fixed widths the
        // bars of all rows start and end in line.
        line->addWidget(new PixelBar(share.share, talkRatioCells, shareRow), 1);
        QLabel* percent = WidgetBuilders::plainLabel(share.percent, shareRow);
        percent->setFont(figures);
        setTextColour(*percent, TamsoPalette::alpha56());
        percent->setFixedWidth(40);
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(percent);
        QLabel* time = WidgetBuilders::plainLabel(share.time, shareRow);
        time->setFont(figures);
        setTextColour(*time, TamsoPalette::alpha40());
        time->setFixedWidth(56);
        time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(time);
        return shareRow;
    };
    m_talkRatioRows = new RowPages(m_shown->shares.size(), TamsoSection::contentSpacing, makeRow, *m_scroll, section);
    section->addContent(m_talkRatioRows);
    return section;
}

QWidget* MeetingReviewView::makeTranscript()
{
    auto* section = new TamsoSection(MeetingReviewTexts::transcript.toString());
    // Starts empty and cut to transcriptLines; the first refresh() puts in the text, with the
    // stored names in place.
    m_transcript = outsideText({}, 14, transcriptLines, TamsoPalette::ink(), section);
    section->addContent(m_transcript);
    auto* buttons = new QWidget(section);
    QHBoxLayout* line = row(0);
    buttons->setLayout(line);
    m_transcriptToggle =
        new TamsoScrambleButton(MeetingReviewTexts::showEverything.toString(), TamsoScrambleButton::Style::Quiet,
                                m_dependencies.clock, m_dependencies.scheduler, m_dependencies.random, buttons);
    connect(m_transcriptToggle, &QAbstractButton::clicked, this, &MeetingReviewView::toggleTranscript);
    line->addWidget(m_transcriptToggle);
    line->addStretch(1);
    section->addContent(buttons);
    return section;
}

QWidget* MeetingReviewView::makeFooter()
{
    auto* footer = new QWidget(m_meeting);
    footer->setFixedHeight(64);
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(24, 0, 24, 0);
    line->setSpacing(8);
    // Also adds the button to the row, so the order of the calls is the order on screen. It
    // captures local variables by reference and must not be kept beyond this method.
    const auto scrambleButton = [&](QStringView title, TamsoScrambleButton::Style style) {
        auto* button = new TamsoScrambleButton(title.toString(), style, m_dependencies.clock, m_dependencies.scheduler,
                                               m_dependencies.random, footer);
        line->addWidget(button);
        return button;
    };
    m_copyNotes = scrambleButton(MeetingReviewTexts::copyNotes, TamsoScrambleButton::Style::Outline);
    // The footer is made once, so the record is read at the press to copy the notes as they are
    // then. If the meeting is gone, the clipboard is left as it was.
    connect(m_copyNotes, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<MeetingRecord> stored = record())
            copy(stored->notesText(m_dependencies.dates), Model::notesTag);
    });
    m_copyTranscript = scrambleButton(MeetingReviewTexts::copyTranscript, TamsoScrambleButton::Style::Quiet);
    connect(m_copyTranscript, &QAbstractButton::clicked, this, [this] {
        // The names as stored, not the drafts being typed.
        if (const std::optional<MeetingRecord> stored = record())
            copy(Model::transcript(*stored), Model::transcriptTag);
    });
    m_openRecording = scrambleButton(MeetingReviewTexts::openRecording, TamsoScrambleButton::Style::Quiet);
    connect(m_openRecording, &QAbstractButton::clicked, this, &MeetingReviewView::openRecording);
    line->addStretch(1);

    m_delete = new TamsoButton(MeetingReviewTexts::deleteMeeting.toString(), TamsoDangerButtonStyle {},
                               m_dependencies.clock, m_dependencies.scheduler, footer);
    connect(m_delete, &QAbstractButton::clicked, this, &MeetingReviewView::confirmDelete);
    line->addWidget(m_delete);

    m_sent = new QWidget(footer);
    QHBoxLayout* sent = row(6);
    m_sent->setLayout(sent);
    // Replaces the 0 that row() had set on the left: with the footer's spacing of 8, the check
    // mark stands 14 pixels from the Delete button.
    sent->setContentsMargins(6, 0, 0, 0);
    sent->addWidget(new TamsoCheckMark(13, TamsoPalette::forest(), m_sent));
    sent->addWidget(textLabel(MeetingReviewTexts::sentToTamso.toString(), 12, TamsoPalette::forest(), m_sent));
    line->addWidget(m_sent);

    m_send = new TamsoButton(MeetingReviewTexts::sendToDashboard.toString(),
                             TamsoSolidButtonStyle {.fullWidth = false, .height = 30, .large = false},
                             m_dependencies.clock, m_dependencies.scheduler, footer);
    // The button isn't disabled here. followFooter() does that once the service lists the meeting
    // as uploading.
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_dependencies.intelligence.upload(m_meetingId); });
    line->addWidget(m_send);
    return footer;
}

// Brings the footer in line with the record, the service and the account. Besides refresh(),
// setCopied() calls it, because a change of m_copied comes with no signal.
void MeetingReviewView::followFooter(const MeetingRecord& record)
{
    const MeetingIntelligence& intelligence = m_dependencies.intelligence;
    m_copyNotes->setTitle(Model::copyTitle(Model::notesTag, m_copied));
    m_copyTranscript->setTitle(Model::copyTitle(Model::transcriptTag, m_copied));
    m_openRecording->setVisible(movieExists(record));
    // One value decides over both widgets, so at most one of them shows, and with None neither
    // does.
    const Model::DashboardItem item = Model::dashboardItem(record, m_dependencies.account.isSignedIn());
    m_sent->setVisible(item == Model::DashboardItem::Sent);
    m_send->setVisible(item == Model::DashboardItem::Send);
    const Model::ButtonState send = Model::sendButton(intelligence.uploading().contains(m_meetingId),
                                                      intelligence.analysing().contains(m_meetingId));
    m_send->setText(send.title);
    m_send->setEnabled(send.enabled);
}

// Like the two below, gives what was last put on show rather than what the record says now. It is
// empty until a refresh has found the meeting, and keeps its last value after a delete.
QString MeetingReviewView::subtitleText() const
{
    return m_shown->subtitle;
}

QStringList MeetingReviewView::tagTexts() const
{
    return m_shown->tags;
}

QString MeetingReviewView::pillText() const
{
    return m_shown->pill.text;
}

void MeetingReviewView::copy(const QString& text, QStringView tag)
{
    m_dependencies.clipboard.writeText(text);
    setCopied(tag.toString());
    // Each press clears only its own mark: a later copy of the other keeps its own.
    std::erase_if(m_copyResets, [](const auto& task) { return !task->isActive(); });
    // The handle is kept while its task waits; finished ones have just been swept out, so the list
    // doesn't grow with every press. The tag goes along as an owned string, since the task runs
    // after this call has returned.
    m_copyResets.push_back(m_dependencies.scheduler.singleShot(copiedFor, [this, tag = tag.toString()] {
        // When the notes are copied and then the transcript, m_copied is "transcript" by the time
        // the notes' task runs, so that task changes nothing.
        if (m_copied == tag)
            setCopied(std::nullopt);
    }));
}

void MeetingReviewView::setCopied(std::optional<QString> tag)
{
    // The tag is set even when the meeting is gone; only the button titles then stay as they are.
    // The sections don't depend on it, so a full refresh() isn't needed.
    m_copied = std::move(tag);
    if (const std::optional<MeetingRecord> stored = record())
        followFooter(*stored);
}

// Sends all the drafts at once and changes nothing on screen itself: the talk ratio and the
// transcript take the names in refresh(), when the store reports the change. The name fields
// aren't made again for it, so the focus stays where it was.
void MeetingReviewView::applyNames()
{
    // The store keeps the names cleaned; the drafts stay as typed.
    m_dependencies.store.setSpeakerNames(m_drafts, m_meetingId);
}

void MeetingReviewView::swapSpeakers()
{
    // Only the names change places, the turns keep their speakers: with "Host" for 1 and "Guest"
    // for 2, speaker 1 becomes "Guest" and 2 becomes "Host".
    m_drafts = SpeakerNames::swappedFirstTwo(m_drafts);
    for (const QString& speaker : {u"1"_s, u"2"_s}) {
        // Gives null for a speaker whose row isn't made yet; that row takes the swapped draft when
        // it is made.
        if (QLineEdit* field = m_nameFields.value(speaker))
            field->setText(m_drafts.value(speaker));
    }
    // A swap is stored at once, and with it any other name that was typed but not yet applied.
    applyNames();
}

void MeetingReviewView::toggleTranscript()
{
    // Turned first, so that the line limit and the button's title below both follow the new state.
    m_showsWholeTranscript = !m_showsWholeTranscript;
    m_transcript->setLineLimit(m_showsWholeTranscript ? 0 : transcriptLines);
    m_transcriptToggle->setTitle(
        (m_showsWholeTranscript ? MeetingReviewTexts::showLess : MeetingReviewTexts::showEverything).toString());
}

void MeetingReviewView::openRecording()
{
    const std::optional<MeetingRecord> stored = record();
    // The file is looked for again, as it may have gone since the button was last shown.
    // movieExists() is also true only when there is a path, which the next line relies on. Without
    // an `openFile` function the press does nothing.
    if (stored && movieExists(*stored) && m_dependencies.openFile)
        m_dependencies.openFile(*stored->recordingPath);
}

void MeetingReviewView::confirmDelete()
{
    const std::optional<MeetingRecord> stored = record();
    // With no way to ask the question, nothing is deleted.
    if (!stored || !m_dependencies.confirmDelete)
        return;
    if (!m_dependencies.confirmDelete(this, Model::deleteDetail(movieExists(*stored))))
        return;
    m_dependencies.store.deleteMeeting(*stored, true);
    // Hides the whole window this view sits in. The view itself isn't deleted here.
    window()->hide();
}

void MeetingReviewView::openSettings()
{
    // The function may be unset, or may give no window; both end in doing nothing.
    QWidget* settings = m_dependencies.accountSettings ? m_dependencies.accountSettings() : nullptr;
    if (!settings)
        return;
    // Placed before it is brought to the front, so that it doesn't appear in one spot and then
    // jump to another.
    WindowPlacement::centre(*settings);
    WindowPlacement::bringToFront(*settings);
}

bool MeetingReviewView::askBeforeDeleting(QWidget* parent, const QString& detail)
{
    // exec() below holds this call until there is an answer, so the box can live on the stack and
    // the answer can simply be returned.
    QMessageBox question(QMessageBox::Warning, QString(), MeetingReviewTexts::deleteQuestion.toString(),
                         QMessageBox::NoButton, parent);
    question.setWindowModality(Qt::ApplicationModal);
    question.setTextFormat(Qt::PlainText);
    question.setInformativeText(detail);
    QPushButton* remove =
        question.addButton(MeetingReviewTexts::deleteMeeting.toString(), QMessageBox::DestructiveRole);
    QPushButton* keep = question.addButton(MeetingReviewTexts::keep.toString(), QMessageBox::RejectRole);
    // Return therefore deletes and Escape keeps the meeting.
    question.setDefaultButton(remove);
    question.setEscapeButton(keep);
    question.exec();
    // Compares the button itself, because exec() gives no meaningful standard value for buttons
    // added with their own text. Anything but a press on Delete counts as keeping the meeting.
    return question.clickedButton() == remove;
}

void MeetingReviewView::paintEvent(QPaintEvent*)
{
    // The window paints the paper under it.
}
