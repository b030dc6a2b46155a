#pragma once

#include <QStyledItemDelegate>

class FlagImageCache;

// Draws the rows of the pickers' lists: a leading flag or glyph, the title on
// one line (cut short when long), a code in capitals and, for the chosen row,
// a check mark on a faint forest tint. Rows are 34 high and 1 apart, the list
// padded 8 all round; the padding belongs to the first and last rows so that
// it scrolls with them.
class PickerRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Role {
        // The value the row stands for: a language code or a device's uid.
        ValueRole = Qt::UserRole + 1,
        // A flag's country code; none for a glyph.
        CountryRole,
        // A TamsoGlyph, as an int, when there is no flag.
        GlyphRole,
        // The code shown at the trailing end, as written (shown in capitals).
        CodeRole,
        SelectedRole,
    };

    static constexpr int rowHeight = 34;
    static constexpr int rowSpacing = 1;
    static constexpr int listPadding = 8;
    // A row and the spacing under it.
    static constexpr int rowPitch = rowHeight + rowSpacing;

    explicit PickerRowDelegate(FlagImageCache* flags, QObject* parent = nullptr);

    // Where the row of `index` is drawn inside the item's rectangle.
    static QRect rowRect(const QRect& itemRect, const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    FlagImageCache* m_flags;
};
