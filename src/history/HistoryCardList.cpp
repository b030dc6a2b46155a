#include "history/HistoryCardList.h"

#include "design/GridFrame.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScroller.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "history/HistoryEntryCard.h"
#include "history/HistoryViewModel.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

HistoryCardList::HistoryCardList(HistoryCardContext context, QWidget* parent)
    : TamsoScrollView(nullptr, parent)
    , m_context(context)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    // 24 around the cards and 64 more below them, less the frames' gutters,
    // which also stand the cards two gutters apart; on the right, less the
    // scroller too, so the cards end where the header's content does.
    constexpr int gutter = GridFrame::gutter;
    m_column->setContentsMargins(24 - gutter, 24 - gutter, 24 - gutter - TamsoScroller::extent, 24 + 64 - gutter);
    m_column->setSpacing(0);

    m_miss = WidgetBuilders::plainLabel({}, m_content);
    m_miss->setFont(TamsoType::sans(13));
    m_miss->setAlignment(Qt::AlignCenter);
    m_miss->setWordWrap(true);
    setTextColour(*m_miss, TamsoPalette::alpha48());
    m_missBox = WidgetBuilders::padded(m_miss, QMargins(0, 40 + gutter, 0, 40), m_content);
    m_column->addWidget(m_missBox);
    m_column->addStretch(1);
    setContent(m_content);

    connect(&m_context.model, &HistoryViewModel::searchChanged, this, &HistoryCardList::restart);
    connect(&m_context.model, &HistoryViewModel::visibleChanged, this, &HistoryCardList::reconcile);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryCardList::growWhenNearEnd);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &HistoryCardList::growWhenNearEnd);
    reconcile();
}

HistoryCardList::~HistoryCardList() = default;

void HistoryCardList::restart()
{
    // A new search starts again with one batch, from the top.
    m_wanted = batchSize;
    verticalScrollBar()->setValue(0);
}

void HistoryCardList::reconcile()
{
    const QList<HistoryEntry>& visible = m_context.model.visible();
    const qsizetype count = std::min<qsizetype>(m_wanted, visible.size());

    QHash<CardKey, HistoryEntryCard*> kept;
    QList<HistoryEntryCard*> order;
    QHash<QUuid, int> seen;
    for (qsizetype index = 0; index < count; ++index) {
        const HistoryEntry& entry = visible[index];
        const CardKey key {entry.id, seen[entry.id]++};
        HistoryEntryCard* card = m_cards.take(key);
        if (card)
            card->setEntry(entry);
        else
            card = new HistoryEntryCard(entry, m_context, m_content);
        kept.insert(key, card);
        order.append(card);
    }
    for (HistoryEntryCard* gone : std::as_const(m_cards)) {
        m_column->removeWidget(gone);
        gone->hide();
        // Later: the card's own button or menu may be what removed it.
        gone->deleteLater();
    }
    m_cards = std::move(kept);
    m_order = std::move(order);

    for (qsizetype index = 0; index < m_order.size(); ++index) {
        HistoryEntryCard* card = m_order[index];
        if (m_column->indexOf(card) == index)
            continue;
        m_column->removeWidget(card);
        m_column->insertWidget(int(index), card);
        card->show();
    }

    const QString miss = m_context.model.missLine();
    m_miss->setText(miss);
    m_missBox->setVisible(!miss.isEmpty());
}

void HistoryCardList::growWhenNearEnd()
{
    if (m_growQueued || m_wanted >= m_context.model.visible().size())
        return;
    const QScrollBar* bar = verticalScrollBar();
    // Within one screenful of the last card made.
    if (bar->value() < bar->maximum() - viewport()->height())
        return;
    // After the layout pass that reported the new range.
    m_growQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_growQueued = false;
            m_wanted += batchSize;
            reconcile();
        },
        Qt::QueuedConnection);
}
