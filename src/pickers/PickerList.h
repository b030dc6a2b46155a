#pragma once

#include <QListView>

class FlagImageCache;
class QStandardItemModel;
class TamsoScroller;

// The scrolling list of a picker: rows drawn by PickerRowDelegate on the
// paper, built only as they scroll into view, the scroll view's own scroller
// beside them. A click on a row asks for its value.
class PickerList final : public QListView
{
    Q_OBJECT

public:
    explicit PickerList(FlagImageCache* flags, QWidget* parent = nullptr);
    ~PickerList() override;

    QStandardItemModel& rows() const { return *m_rows; }
    // The height that shows every row, padding included.
    int contentHeight() const;
    // The greatest height up to `room` whose rows, from the top, all show whole
    // (one row at least).
    int wholeRowsHeight(int room) const;
    // Scrolls to the nearest position where the rows at both ends show whole.
    void alignToWholeRows();
    // The row whose value is `value`, or -1.
    int rowOf(const QString& value) const;

signals:
    void chosen(const QString& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStandardItemModel* m_rows;
    TamsoScroller* m_scroller;
};
