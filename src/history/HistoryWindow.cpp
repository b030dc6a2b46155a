/*
 * Lays out the history window, a header above either the empty state or the card list, and keeps
 * it in step with the store. The search field and "Delete all" act on the one HistoryViewModel
 * that the list shares; followStore() and followSaveResult() read back what to show when the store
 * signals a change. The constructor creates the model before the header that connects to it, and
 * the widgets before the first call of the two follow methods. Closing only hides the window.
 */
#include "history/HistoryWindow.h"

#include "core/HistoryStore.h"
#include "design/GridFrame.h"
#include "design/TamsoButton.h"
#include "design/TamsoFieldBackground.h"
#include "design/TamsoGlyphView.h"
#include "design/TamsoGrain.h"
#include "design/TamsoHeadline.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "design/WindowPlacement.h"
#include "history/HistoryCardList.h"
#include "history/HistoryTexts.h"
#include "history/HistoryViewModel.h"
#include "meetings/IcuDateFormatter.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

// CustomizeWindowHint drops the default title bar hints, so the flags name each one wanted; a
// maximise button is not among them.
HistoryWindow::HistoryWindow(Dependencies dependencies, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dependencies(std::move(dependencies))
    , m_dates(std::make_unique<IcuDateFormatter>(IcuDateFormatter::userLocale(), QString(),
                                                 IcuDateFormatter::dateLineSkeleton))
    , m_model(new HistoryViewModel(m_dependencies.history, m_dependencies.clipboard, m_dependencies.scheduler, this))
{
    setWindowTitle(HistoryTexts::title);
    resize(defaultSize);
    setTextColour(*this, TamsoPalette::ink());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // No minimum size: the user may make the window as small as they like.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->addWidget(makeHeader());
    column->addWidget(WidgetBuilders::divider(this));
    // The empty state and the list both stretch in the same column. followStore() shows just one
    // of them, and that one gets all the room below the header.
    m_emptyState = makeEmptyState();
    column->addWidget(m_emptyState, 1);
    m_list = new HistoryCardList(
        HistoryCardContext {
            .model = *m_model,
            .dates = *m_dates,
            .clock = m_dependencies.clock,
            .scheduler = m_dependencies.scheduler,
            .random = m_dependencies.random,
        },
        this);
    column->addWidget(m_list, 1);

    connect(&m_dependencies.history, &HistoryStore::entriesChanged, this, &HistoryWindow::followStore);
    connect(&m_dependencies.history, &HistoryStore::lastSaveFailedChanged, this, &HistoryWindow::followSaveResult);
    // Signals tell only of later changes, so the present state is read once here. Both methods use
    // widgets made above and cannot run earlier.
    followStore();
    followSaveResult();
    // Keys typed on opening go to the search, never to "Delete all", which Qt
    // would otherwise focus first (a Space would wipe the whole history).
    m_search->setFocus();
}

// Defined here, where IcuDateFormatter is a whole type for m_dates to delete.
HistoryWindow::~HistoryWindow() = default;

QWidget* HistoryWindow::makeHeader()
{
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(24, 28, 24, 18);
    column->setSpacing(15);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new TamsoHeadline(HistoryTexts::title, 32, true, std::nullopt, header), 0, Qt::AlignTop);
    titleRow->addStretch(1);
    m_deleteAll = new TamsoButton(HistoryTexts::deleteAll, TamsoDangerButtonStyle {}, m_dependencies.clock,
                                  m_dependencies.scheduler, header);
    connect(m_deleteAll, &QAbstractButton::clicked, m_model, &HistoryViewModel::removeAll);
    titleRow->addWidget(m_deleteAll, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    m_search = new QLineEdit(header);
    m_search->setPlaceholderText(HistoryTexts::searchPlaceholder);
    tamsoField(*m_search, 30);
    // textChanged also reports changes made by code, such as clear(), so the model's search keeps
    // up with the field in those cases too.
    connect(m_search, &QLineEdit::textChanged, m_model, &HistoryViewModel::setSearch);
    searchRow->addWidget(m_search, 1);
    m_count = WidgetBuilders::detailLabel({}, TamsoPalette::alpha40(), header);
    searchRow->addWidget(m_count);
    column->addLayout(searchRow);

    m_saveFailed = WidgetBuilders::plainLabel(HistoryTexts::saveFailed, header);
    m_saveFailed->setFont(TamsoType::sans(12));
    m_saveFailed->setWordWrap(true);
    setTextColour(*m_saveFailed, TamsoPalette::crimson());
    column->addWidget(m_saveFailed);
    return header;
}

QWidget* HistoryWindow::makeEmptyState()
{
    auto* state = new QWidget(this);
    auto* outer = new QVBoxLayout(state);
    // The frame brings its own gutter for the pluses. Taking that off the margin leaves the frame
    // itself 28 from the edge instead of 28 plus the gutter.
    outer->setContentsMargins(QMargins(28, 28, 28, 28)
                              - QMargins(GridFrame::gutter, GridFrame::gutter, GridFrame::gutter, GridFrame::gutter));
    outer->addStretch(1);

    auto* frame = new QWidget(state);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(12);

    auto* glyph = new TamsoGlyphView(TamsoGlyph::Document, 1.6, frame);
    glyph->setFixedSize(22, 22);
    setTextColour(*glyph, TamsoPalette::forest());
    column->addWidget(glyph, 0, Qt::AlignHCenter);

    auto* title = WidgetBuilders::plainLabel(HistoryTexts::emptyTitle, frame);
    title->setFont(TamsoType::sans(14, QFont::Medium));
    setTextColour(*title, TamsoPalette::ink());
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto* explanation = new TamsoLabel(HistoryTexts::emptyExplanation, frame);
    explanation->tamsoLeading(12, 1.5);
    explanation->setAlignment(Qt::AlignHCenter);
    setTextColour(*explanation, TamsoPalette::alpha48());
    column->addWidget(explanation);

    column->addSpacing(2);
    m_openSettings =
        new TamsoScrambleButton(HistoryTexts::openSettings, TamsoScrambleButton::Style::Outline, m_dependencies.clock,
                                m_dependencies.scheduler, m_dependencies.random, frame);
    connect(m_openSettings, &QAbstractButton::clicked, this, &HistoryWindow::openSettings);
    column->addWidget(m_openSettings, 0, Qt::AlignHCenter);

    // As wide as the room allows up to 420, centred; the pluses stand in the frame's gutter.
    auto* card = new GridFrame(true, frame, state);
    // The gutters come on top of the 420, or they would be taken out of the frame's width.
    card->setMaximumWidth(420 + 2 * GridFrame::gutter);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The card takes nearly all the width, 1000 parts of 1002, until its maximum stops it; what is
    // left then goes in equal halves to the two stretches. With 200 to spare, 100 stands on each
    // side.
    row->addWidget(card, 1000);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return state;
}

void HistoryWindow::openSettings()
{
    // An unset settingsWindow and one that returns null are treated alike: the button then does
    // nothing.
    QWidget* window = m_dependencies.settingsWindow ? m_dependencies.settingsWindow() : nullptr;
    if (!window)
        return;
    WindowPlacement::centre(*window);
    WindowPlacement::bringToFront(*window);
}

void HistoryWindow::followStore()
{
    // The count and the visibilities depend on the store alone: a search that finds nothing leaves
    // the list in view and the empty state hidden.
    m_count->setText(m_model->countLine());
    m_deleteAll->setVisible(m_model->showsDeleteAll());
    const bool empty = m_model->showsEmptyState();
    m_emptyState->setVisible(empty);
    m_list->setVisible(!empty);
}

void HistoryWindow::followSaveResult()
{
    // Read from the store on every signal, so the line goes away again once lastSaveFailed() is
    // false.
    m_saveFailed->setVisible(m_dependencies.history.lastSaveFailed());
}

void HistoryWindow::paintEvent(QPaintEvent*)
{
    // Painted on the window itself, so the paper lies beneath all child widgets.
    QPainter painter(this);
    TamsoGrain::paintWindowPaper(painter, rect());
}

void HistoryWindow::closeEvent(QCloseEvent* event)
{
    // Kept for the next opening, with everything it shows.
    hide();
    // Ignoring the event keeps Qt from finishing the close, so the widgets, the search text and
    // the model stay alive behind the hidden window.
    event->ignore();
}
