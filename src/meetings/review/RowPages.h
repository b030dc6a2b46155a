#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QVBoxLayout;

// A column of rows for lists as long as outside input makes them (a meeting
// may bring tens of thousands of speakers): the first page is made at once, so
// a list of a page or less is whole from the start; the next page whenever the
// end of the rows made comes within a screenful below what the scroll area
// shows, or the focus comes into the last row made, so scrolling or tabbing on
// always finds the rows after. Each new row's controls join the tab order
// right after those of the rows before it.
class RowPages final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype pageSize = 24;

    // Makes row `index`, as a child of `parent`.
    using MakeRow = std::function<QWidget*(qsizetype index, QWidget* parent)>;

    // `scroll` shows this column somewhere in its content; rows stand `spacing` apart.
    RowPages(qsizetype count, int spacing, MakeRow makeRow, QAbstractScrollArea& scroll, QWidget* parent = nullptr);
    ~RowPages() override;

    qsizetype count() const { return m_count; }
    // The rows made so far, top to bottom.
    const QList<QWidget*>& rows() const { return m_rows; }

private:
    void growWhenNearEnd();
    void growBeforeFocusLeaves(QWidget* old, QWidget* now);
    void makePage();

    const qsizetype m_count;
    const MakeRow m_makeRow;
    QAbstractScrollArea& m_scroll;
    QVBoxLayout* m_column;
    QList<QWidget*> m_rows;
    // The last control of the rows made that takes focus by Tab.
    QWidget* m_lastTabStop = nullptr;
    bool m_growQueued = false;
};
