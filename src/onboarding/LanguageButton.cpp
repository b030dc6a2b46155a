/*
 * Shows a chosen language as a button that paints itself. setLanguageCode turns the code into a
 * country code and a text, and both sizeHint and paintEvent work from these two and the same
 * constants, so a change to the drawn layout has to be made in both.
 */
#include "onboarding/LanguageButton.h"

#include "core/SupportedLanguage.h"
#include "design/ControlPainters.h"
#include "design/FlagIcon.h"
#include "design/TamsoGlyphView.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "onboarding/OnboardingTexts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

LanguageButton::LanguageButton(FlagImageCache& flags, QWidget* parent)
    : QAbstractButton(parent)
    , m_flags(flags)
{
    setFont(TamsoType::sans(13));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An empty code starts the button on the automatic look, so it has a text and a size before
    // the page sets a language.
    setLanguageCode(QString());
}

void LanguageButton::setLanguageCode(const QString& code)
{
    if (const std::optional<SupportedLanguage> language = SupportedLanguage::find(code)) {
        m_countryCode = language->countryCode.toString();
        setText(language->name.toString());
    } else {
        // Clearing this is what selects the globe: iconWidth and paintEvent look only at whether
        // it is empty.
        m_countryCode.clear();
        setText(OnboardingTexts::automatic.toString());
    }
    updateGeometry();
    update();
}

qreal LanguageButton::iconWidth() const
{
    return m_countryCode.isEmpty() ? globeSize : flagSize;
}

QSize LanguageButton::sizeHint() const
{
    const qreal label = QFontMetricsF(font()).horizontalAdvance(text());
    // With a flag and a name 50.3 wide: 20 + 18 + 50.3 + 12 + 16 = 116.3, rounded up to 117.
    // Rounding down would leave the name less room than it needs.
    return QSize(int(std::ceil(2 * inset + iconWidth() + label + chevronSize + 2 * spacing)), buttonHeight);
}

QSize LanguageButton::minimumSizeHint() const
{
    return sizeHint();
}

void LanguageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), TamsoPalette::surface());
    paintHairline(painter, rect(), TamsoPalette::border());

    const qreal middle = height() / 2.0;
    qreal x = inset;
    if (m_countryCode.isEmpty()) {
        TamsoGlyphView::paint(painter, QRectF(x, middle - globeSize / 2, globeSize, globeSize), TamsoGlyph::Globe, 1.6,
                              TamsoPalette::alpha56());
    } else {
        FlagIcon::paint(painter, QRectF(x, middle - flagSize / 2, flagSize, flagSize), m_flags, m_countryCode,
                        flagSize);
    }
    x += iconWidth() + spacing;
    // Measured from the right edge, so in a narrower button the name gives way and not the
    // chevron. At the 117 of the example the name starts at 36 and may reach 87, which leaves 51
    // for its 50.3.
    const qreal chevronLeft = width() - inset - chevronSize;
    painter.setFont(font());
    painter.setPen(TamsoPalette::ink());
    // The name comes from our own table; plain text all the same.
    painter.drawText(QRectF(x, 0, std::max<qreal>(0, chevronLeft - spacing - x), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    TamsoGlyphView::paint(painter, QRectF(chevronLeft, middle - chevronSize / 2, chevronSize, chevronSize),
                          TamsoGlyph::ChevronUpDown, 1.6, TamsoPalette::alpha40());
}
