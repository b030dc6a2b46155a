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
    // The row whose value is `value`, or -1.
    int rowOf(const QString& value) const;

signals:
    void chosen(const QString& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStandardItemModel* m_rows;
    TamsoScroller* m_scroller;
};
