#include "design/TamsoHeadline.h"

#include "design/TamsoAccessibility.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The footnote is a third of the headline's size, lifted a little more than that.
constexpr qreal footnoteScale = 0.34;
constexpr qreal footnoteLift = 0.38;

QFont tracked(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

} // namespace

// Qt draws faces at whole pixels: the text is laid out at the size Qt draws
// it and shown scaled to the size asked for, the footnote by its own scale.
// Positions are in the text's own units; `height` is in points.
struct TamsoHeadline::Layout
{
    QTextLayout text;
    qreal scale = 1;
    qreal footnoteScale = 1;
    // The baseline of the line that ends in the footnote, and where the footnote starts on it.
    QPointF footnoteOrigin;
    qreal height = 0;
};

TamsoHeadline::TamsoHeadline(const QString& text, qreal size, bool fade, std::optional<qint64> footnote,
                             QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_size(std::isfinite(size) && size > 0 ? size : 0)
    , m_fade(fade)
    , m_footnote(footnote)
    , m_footnoteText(footnote ? QString::number(*footnote) : QString())
{
    setFont(tracked(TamsoType::display(m_size), m_size >= trackedFrom ? tightTracking : 0));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    installTamsoAccessibility();
}

QFont TamsoHeadline::footnoteFont() const
{
    return tracked(TamsoType::sans(m_size * footnoteScale), font().letterSpacing());
}

void TamsoHeadline::layOut(Layout& layout, qreal width) const
{
    // The footnote takes its place in the lines, so it wraps with the last
    // word, but it is drawn apart: a text layout cannot raise one run.
    layout.text.setText(label());
    layout.text.setFont(font());
    if (m_footnote) {
        QTextLayout::FormatRange range;
        range.start = int(m_text.size());
        range.length = int(m_footnoteText.size());
        range.format.setFont(footnoteFont());
        range.format.setForeground(Qt::transparent);
        layout.text.setFormats({range});
    }
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.text.setTextOption(option);

    const QFont footnote = footnoteFont();
    layout.scale = TamsoType::renderScale(font());
    layout.footnoteScale = TamsoType::renderScale(footnote);
    const qreal lift = m_size * footnoteLift / layout.scale;
    const qreal footnoteAscent = QFontMetricsF(footnote).ascent() * layout.footnoteScale / layout.scale;
    const qreal lineWidth = width < 0 ? std::numeric_limits<qreal>::max() / 4 : width / layout.scale;
    qreal y = 0;
    layout.text.beginLayout();
    for (QTextLine line = layout.text.createLine(); line.isValid(); line = layout.text.createLine()) {
        line.setLineWidth(lineWidth);
        line.setLeadingIncluded(true);
        const int footnoteStart = int(m_text.size());
        const bool holdsFootnote =
            m_footnote && line.textStart() <= footnoteStart && footnoteStart < line.textStart() + line.textLength();
        // A raised footnote taller than the line pushes the line down rather
        // than into the one above.
        const qreal room = holdsFootnote ? std::max<qreal>(0, lift + footnoteAscent - line.ascent()) : 0;
        line.setPosition(QPointF(0, y + room));
        if (holdsFootnote)
            layout.footnoteOrigin = QPointF(line.cursorToX(footnoteStart), y + room + line.ascent() - lift);
        y += room + line.height();
    }
    layout.text.endLayout();
    layout.height = y * layout.scale;
}

qreal TamsoHeadline::firstBaseline() const
{
    Layout layout;
    layOut(layout, width());
    if (layout.text.lineCount() == 0)
        return 0;
    return (layout.text.lineAt(0).y() + layout.text.lineAt(0).ascent()) * layout.scale;
}

int TamsoHeadline::heightForWidth(int width) const
{
    Layout layout;
    layOut(layout, width);
    return int(std::ceil(layout.height));
}

QSize TamsoHeadline::sizeHint() const
{
    Layout layout;
    layOut(layout, -1);
    qreal width = 0;
    for (int i = 0; i < layout.text.lineCount(); ++i)
        width = std::max(width, layout.text.lineAt(i).naturalTextWidth());
    return QSize(int(std::ceil(width * layout.scale)), int(std::ceil(layout.height)));
}

void TamsoHeadline::paintEvent(QPaintEvent*)
{
    Layout layout;
    layOut(layout, width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(layout.scale, layout.scale);
    if (m_fade) {
        // Full ink over the upper half of the block, fading towards its foot.
        QLinearGradient gradient(0, 0, 0, layout.height / layout.scale);
        QColor faded = TamsoPalette::ink();
        faded.setAlphaF(0.22f);
        gradient.setColorAt(0, TamsoPalette::ink());
        gradient.setColorAt(0.55, TamsoPalette::ink());
        gradient.setColorAt(1, faded);
        painter.setPen(QPen(QBrush(gradient), 1));
    } else {
        painter.setPen(TamsoPalette::ink());
    }
    layout.text.draw(&painter, QPointF(0, 0));
    if (m_footnote) {
        painter.translate(layout.footnoteOrigin);
        const qreal footnoteScale = layout.footnoteScale / layout.scale;
        painter.scale(footnoteScale, footnoteScale);
        painter.setFont(footnoteFont());
        painter.drawText(QPointF(0, 0), m_footnoteText);
    }
}
