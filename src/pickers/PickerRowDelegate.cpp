/*
 * Paints one picker row from the data roles of its model index, keeping no state between rows
 * beyond the flag cache pointer. The view takes each row's height from sizeHint(), and paint()
 * narrows the item's rectangle through rowRect(). Painting then works inwards from both ends: the
 * icon takes the left, the check mark and code use up the right, and the title gets what remains.
 */
#include "pickers/PickerRowDelegate.h"

#include "design/ControlPainters.h"
#include "design/FlagIcon.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoGlyph.h"
#include "design/TamsoGlyphView.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr qreal contentInset = 9;
constexpr qreal spacing = 10;
constexpr qreal iconBox = 18;
constexpr qreal checkSize = 13;

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

PickerRowDelegate::PickerRowDelegate(FlagImageCache* flags, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_flags(flags)
{
}

QRect PickerRowDelegate::rowRect(const QRect& itemRect, const QModelIndex&)
{
    // The height is fixed, so in an item 35 high the last pixel stays unpainted as the gap to the
    // next row.
    return QRect(itemRect.left() + listPadding, itemRect.top(), itemRect.width() - 2 * listPadding, rowHeight);
}

QSize PickerRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The list's padding above and below lies around the rows, not among them.
    return QSize(0, rowPitch);
}

void PickerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRectF row = rowRect(option.rect, index);
    const bool selected = index.data(SelectedRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        painter->fillRect(row, withAlpha(TamsoPalette::forest(), 0.07));
        paintHairline(*painter, row, withAlpha(TamsoPalette::forest(), 0.16));
    }

    // For an item 300 wide at x = 0, the row spans 8 to 292, the content 17 to 283 and the icon 17
    // to 35.
    const QRectF content = row.adjusted(contentInset, 0, -contentInset, 0);
    const QRectF icon(content.left(), content.center().y() - iconBox / 2, iconBox, iconBox);
    const QVariant country = index.data(CountryRole);
    // Without a flag cache, a row with a country falls back to its glyph, if any. With neither,
    // the icon's space stays empty and titles still line up.
    if (country.isValid() && m_flags) {
        FlagIcon::paint(*painter, icon, *m_flags, country.toString(), iconBox);
    } else if (index.data(GlyphRole).isValid()) {
        const auto glyph = TamsoGlyph(index.data(GlyphRole).toInt());
        const qreal side = glyph == TamsoGlyph::Globe ? 16 : 14;
        const QRectF frame(icon.center().x() - side / 2, icon.center().y() - side / 2, side, side);
        TamsoGlyphView::paint(*painter, frame, glyph, 1.6, TamsoPalette::alpha56());
    }

    // The right edge still free; each trailing element drawn moves it left by its own width plus
    // the spacing. In the 300-wide example, a check mark moves it from 283 to 260.
    qreal trailing = content.right();
    if (selected) {
        TamsoCheckMark::paint(*painter, QPointF(trailing - checkSize, content.center().y() - checkSize / 2), checkSize,
                              TamsoPalette::forest());
        trailing -= checkSize + spacing;
    }
    const QString code = index.data(CodeRole).toString().toUpper();
    if (!code.isEmpty()) {
        const QFont codeFont = TamsoType::monoTracked(10, 0.8);
        const qreal width = QFontMetricsF(codeFont).horizontalAdvance(code);
        painter->setFont(codeFont);
        painter->setPen(TamsoPalette::alpha40());
        painter->drawText(QRectF(trailing - width, content.top(), width, content.height()),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, code);
        trailing -= width + spacing;
    }

    const QFont titleFont = TamsoType::sans(13);
    // With that check mark and no code, the title runs from 45 to 260. The lower bound of 0 keeps
    // a wide code from giving a negative width.
    const QRectF title(icon.right() + spacing, content.top(), std::max<qreal>(0, trailing - icon.right() - spacing),
                       content.height());
    const QString shown =
        QFontMetricsF(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, title.width());
    painter->setFont(titleFont);
    painter->setPen(TamsoPalette::ink());
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}
