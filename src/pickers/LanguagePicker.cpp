/*
 * Builds a popup with a search field above a list of languages. Each change of the search empties
 * the list's model and fills it again, and choosing a row sends its code out and closes the popup.
 * The selection given at construction stays as it is: it decides which row is marked at each
 * refill and where the list stands when shown.
 */
#include "pickers/LanguagePicker.h"

#include "design/TamsoFieldBackground.h"
#include "design/TamsoGlyph.h"
#include "design/WidgetBuilders.h"
#include "pickers/PickerList.h"
#include "pickers/PickerRowDelegate.h"
#include "pickers/PickerTexts.h"

#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

LanguagePicker::LanguagePicker(const QString& selection, FlagImageCache& flags, const CompositingManager& compositor,
                               QWidget* parent)
    : PickerPopup(compositor, parent)
    , m_selection(selection)
    , m_search(new QLineEdit(this))
    , m_list(new PickerList(&flags, this))
{
    setCardSize(pickerSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_search->setPlaceholderText(PickerTexts::searchLanguages.toString());
    tamsoField(*m_search, 36);
    column->addWidget(WidgetBuilders::padded(m_search, QMargins(12, 12, 12, 12), this));
    column->addWidget(WidgetBuilders::divider(this));
    column->addWidget(m_list, 1);

    // textChanged() also fires when the text is set from code, so that refills the list too.
    connect(m_search, &QLineEdit::textChanged, this, &LanguagePicker::fill);
    connect(m_list, &PickerList::chosen, this, [this](const QString& code) {
        emit chosen(code);
        close();
    });
    // The search is still empty here, so the first fill holds every language, and showEvent() can
    // look for the current one.
    fill();
}

QList<SupportedLanguage> LanguagePicker::languages(const QString& search)
{
    const auto& all = SupportedLanguage::all();
    if (search.isEmpty())
        return QList<SupportedLanguage>(all.begin(), all.end());
    QList<SupportedLanguage> found;
    for (const SupportedLanguage& language : all) {
        if (language.name.contains(search, Qt::CaseInsensitive) || language.code.contains(search, Qt::CaseInsensitive))
            found.append(language);
    }
    return found;
}

void LanguagePicker::showEvent(QShowEvent* event)
{
    PickerPopup::showEvent(event);
    m_search->setFocus(Qt::PopupFocusReason);
    // It opens on the current choice, not on the top of the list.
    if (const int row = m_list->rowOf(m_selection); row >= 0) {
        // When no row holds the stored code, rowOf() gives -1 and the list is left where it is.
        const QModelIndex current = m_list->rows().index(row, 0);
        m_list->setCurrentIndex(current);
        m_list->scrollTo(current, QAbstractItemView::PositionAtCenter);
        // Centring can leave the view partway through a row; this snaps it to a row's edge, so it
        // has to follow scrollTo().
        m_list->alignToWholeRows();
    }
}

int LanguagePicker::shortenedHeight(int room) const
{
    // The search field and its divider stay whole above the list.
    const int above = layout()->sizeHint().height() - m_list->sizeHint().height();
    // The list is offered what the part above leaves: with 61 above and a room of 300, that is
    // 239, of which it takes whole rows. It keeps at least one row, so in a very small room the
    // result can exceed it.
    return above + m_list->wholeRowsHeight(room - above);
}

void LanguagePicker::fill()
{
    QStandardItemModel& rows = m_list->rows();
    // Clearing also drops the list's current row, so Return chooses nothing until a row is current
    // again.
    rows.clear();
    const auto add = [&](const QString& title, const QString& code, const QString& countryCode) {
        auto* row = new QStandardItem(title);
        // This value is what the list emits for a chosen row and what rowOf() compares.
        row->setData(code, PickerRowDelegate::ValueRole);
        row->setData(code, PickerRowDelegate::CodeRole);
        // A row carries either a glyph or a country; the globe serves rows without a country code.
        if (countryCode.isEmpty())
            row->setData(int(TamsoGlyph::Globe), PickerRowDelegate::GlyphRole);
        else
            row->setData(countryCode, PickerRowDelegate::CountryRole);
        // Worked out at each refill, so the mark comes back when a search that hid its row is
        // cleared.
        row->setData(code == m_selection, PickerRowDelegate::SelectedRole);
        rows.appendRow(row);
    };
    // Added outside the search, so it stays on top even when no language matches.
    add(PickerTexts::automaticDetection.toString(), QString(), QString());
    for (const SupportedLanguage& language : languages(m_search->text()))
        add(language.name.toString(), language.code.toString(), language.countryCode.toString());
}
