/*
 * Lays out and paints a one-line field by hand: an icon, a label and a chevron, all placed from
 * the same inset and spacing. Whether the country code is empty decides between glyph and flag,
 * and labelRect() turns that choice into the room left for the text. shownText() cuts the label to
 * that room, and paintEvent() draws the result, so what a caller reads is what is on screen.
 */
#include "settings/SettingsFieldButton.h"

#include "design/ControlPainters.h"
#include "design/FlagIcon.h"
#include "design/TamsoGlyphView.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal flagSize = 20;
constexpr qreal glyphSize = 16;
constexpr qreal chevronSize = 13;

} // namespace

SettingsFieldButton::SettingsFieldButton(FlagImageCache& flags, QWidget* parent)
    : QAbstractButton(parent)
    , m_flags(flags)
{
    setFont(TamsoType::sans(13));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsFieldButton::showFlag(const QString& countryCode)
{
    m_countryCode = countryCode;
    update();
}

void SettingsFieldButton::showGlyph(TamsoGlyph glyph)
{
    m_countryCode.clear();
    m_glyph = glyph;
    update();
}

// At 200 wide with a glyph, the label runs from 11 + 16 + 10 = 37 to 200 - 11 - 13 - 10 = 166, so
// it is 129 wide; a flag moves the left edge to 41. A button narrower than its parts gets a width
// of 0, not a negative one.
QRectF SettingsFieldButton::labelRect() const
{
    const qreal iconWidth = m_countryCode.isEmpty() ? glyphSize : flagSize;
    const qreal left = inset + iconWidth + spacing;
    const qreal right = width() - inset - chevronSize - spacing;
    return QRectF(left, 0, std::max<qreal>(0, right - left), fieldHeight);
}

QString SettingsFieldButton::shownText() const
{
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, labelRect().width());
}

// Counts the wider flag even while a glyph shows, so the hint does not change with the icon.
// Rounding up keeps a fraction of a pixel from cutting the label.
QSize SettingsFieldButton::sizeHint() const
{
    const qreal label = QFontMetricsF(font()).horizontalAdvance(text());
    return QSize(int(std::ceil(2 * inset + flagSize + 2 * spacing + label + chevronSize)), fieldHeight);
}

QSize SettingsFieldButton::minimumSizeHint() const
{
    return QSize(2 * inset + int(flagSize) + 2 * spacing + int(chevronSize), fieldHeight);
}

void SettingsFieldButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), TamsoPalette::surface());
    paintHairline(painter, rect(), TamsoPalette::border());

    const qreal middle = fieldHeight / 2.0;
    if (m_countryCode.isEmpty()) {
        TamsoGlyphView::paint(painter, QRectF(inset, middle - glyphSize / 2, glyphSize, glyphSize), m_glyph, 1.6,
                              TamsoPalette::alpha56());
    } else {
        FlagIcon::paint(painter, QRectF(inset, middle - flagSize / 2, flagSize, flagSize), m_flags, m_countryCode,
                        flagSize);
    }
    painter.setFont(font());
    painter.setPen(TamsoPalette::ink());
    painter.drawText(labelRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
    TamsoGlyphView::paint(painter,
                          QRectF(width() - inset - chevronSize, middle - chevronSize / 2, chevronSize, chevronSize),
                          TamsoGlyph::ChevronUpDown, 1.6, TamsoPalette::alpha40());
}
