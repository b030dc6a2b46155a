#include "pickers/PickerList.h"

#include "design/TamsoPalette.h"
#include "design/TamsoScroller.h"
#include "pickers/PickerRowDelegate.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>

PickerList::PickerList(FlagImageCache* flags, QWidget* parent)
    : QListView(parent)
    , m_rows(new QStandardItemModel(this))
    , m_scroller(new TamsoScroller)
{
    m_scroller->setParent(this);
    setModel(m_rows);
    setItemDelegate(new PickerRowDelegate(flags, this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A list that fits has no gutter for a scroller it does not need.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyle(m_scroller);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, TamsoPalette::paper());
    setPalette(colours);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit chosen(index.data(PickerRowDelegate::ValueRole).toString()); });
}

PickerList::~PickerList() = default;

void PickerList::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentIndex().isValid()) {
        emit chosen(currentIndex().data(PickerRowDelegate::ValueRole).toString());
        return;
    }
    QListView::keyPressEvent(event);
}

namespace {

// The padding around the rows: the last row's spacing makes up the rest below.
constexpr int paddingAbove = PickerRowDelegate::listPadding;
constexpr int paddingBelow = PickerRowDelegate::listPadding - PickerRowDelegate::rowSpacing;

} // namespace

int PickerList::contentHeight() const
{
    int height = paddingAbove + paddingBelow;
    for (int row = 0; row < m_rows->rowCount(); ++row)
        height += sizeHintForRow(row);
    return height;
}

int PickerList::wholeRowsHeight(int room) const
{
    if (room >= contentHeight())
        return contentHeight();
    return paddingAbove + paddingBelow
           + std::max(1, (room - paddingAbove - paddingBelow) / PickerRowDelegate::rowPitch)
                 * PickerRowDelegate::rowPitch;
}

void PickerList::resizeEvent(QResizeEvent* event)
{
    // The rows scroll within the padding, in a view a whole number of rows
    // high: whatever the list's height, its last row shows whole and no part
    // of the next one does. What is left over joins the padding below.
    const int rows = height() - paddingAbove - paddingBelow;
    const int view =
        rows >= PickerRowDelegate::rowPitch ? rows - rows % PickerRowDelegate::rowPitch : std::max(0, rows);
    setViewportMargins(0, paddingAbove, 0, height() - paddingAbove - view);
    QListView::resizeEvent(event);
}

void PickerList::alignToWholeRows()
{
    QScrollBar& bar = *verticalScrollBar();
    const int pitch = PickerRowDelegate::rowPitch;
    bar.setValue(std::min(bar.maximum(), (bar.value() + pitch / 2) / pitch * pitch));
}

int PickerList::rowOf(const QString& value) const
{
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        if (m_rows->item(row)->data(PickerRowDelegate::ValueRole).toString() == value)
            return row;
    }
    return -1;
}
