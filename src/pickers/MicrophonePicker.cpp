/*
 * Fills a list with one row for each item handed in, sizes the card to those rows and, when one is
 * chosen, sends its uid out and closes.
 */
#include "pickers/MicrophonePicker.h"

#include "design/TamsoGlyph.h"
#include "pickers/PickerList.h"
#include "pickers/PickerRowDelegate.h"

#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

MicrophonePicker::MicrophonePicker(const QList<MicrophoneChoice::Item>& items, const CompositingManager& compositor,
                                   QWidget* parent)
    : PickerPopup(compositor, parent)
    , m_list(new PickerList(nullptr, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);
    for (const MicrophoneChoice::Item& item : items) {
        auto* row = new QStandardItem(item.name);
        row->setData(item.uid, PickerRowDelegate::ValueRole);
        row->setData(int(TamsoGlyph::Microphone), PickerRowDelegate::GlyphRole);
        // The mark comes with the item, so the picker keeps no selection of its own.
        row->setData(item.checked, PickerRowDelegate::SelectedRole);
        m_list->rows().appendRow(row);
    }
    // This has to follow the loop, as contentHeight() adds up the rows present. Rows 420 high in
    // all give a card of 300 that scrolls.
    setCardSize(QSize(width, std::clamp(m_list->contentHeight(), minimumHeight, maximumHeight)));
    connect(m_list, &PickerList::chosen, this, [this](const QString& uid) {
        emit chosen(uid);
        close();
    });
}

int MicrophonePicker::shortenedHeight(int room) const
{
    // Nothing stands above the list, so it is offered the whole room.
    return m_list->wholeRowsHeight(room);
}
