#pragma once

#include "design/TamsoScrollView.h"
#include "history/HistoryCardContext.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <utility>

class HistoryEntryCard;
class QLabel;
class QVBoxLayout;

// The scrolling column of cards, one per entry the search leaves, newest
// first. Cards are made a batch at a time as the view nears the end of those
// made (a history kept forever may hold thousands), and kept across changes of
// the store: a card whose entry is still shown stays, with its selection. It
// scrolls with the design's scroller, the cards' right edge in line with the
// header's content above it.
class HistoryCardList final : public TamsoScrollView
{
    Q_OBJECT

public:
    static constexpr int batchSize = 20;

    explicit HistoryCardList(HistoryCardContext context, QWidget* parent = nullptr);
    ~HistoryCardList() override;

    // The cards made so far, top to bottom.
    const QList<HistoryEntryCard*>& cards() const { return m_order; }
    // The line shown when the search leaves nothing.
    QLabel* missLine() const { return m_miss; }

private:
    // An entry's id and how many entries before it have the same id, so that
    // a file holding one id twice still gets a card for each.
    using CardKey = std::pair<QUuid, int>;

    void reconcile();
    void growWhenNearEnd();
    void restart();

    HistoryCardContext m_context;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QLabel* m_miss;
    QWidget* m_missBox;
    // How many of the shown entries have cards.
    int m_wanted = batchSize;
    bool m_growQueued = false;
    QHash<CardKey, HistoryEntryCard*> m_cards;
    QList<HistoryEntryCard*> m_order;
};
