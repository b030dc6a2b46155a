/*
 * Wraps a text to a width, measures it and paints it, optionally showing only the last lines that
 * fit. heightForWidth, sizeHint, shownText and paintEvent each build a fresh QTextLayout through
 * layOut, so no line breaks are kept between calls. Positions inside a layout are unscaled: they
 * must be multiplied by renderScale before being compared with widget sizes.
 */
#include "design/TamsoLabel.h"

#include "design/TamsoAccessibility.h"
#include "design/TamsoType.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

TamsoLabel::TamsoLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    installTamsoAccessibility();
}

void TamsoLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    relayout();
    announceNameChange(*this);
}

void TamsoLabel::setShowsTail(bool showsTail)
{
    m_showsTail = showsTail;
    QSizePolicy policy = sizePolicy();
    // Must agree with hasHeightForWidth: with a tail shown, layouts no longer ask for a height
    // that grows as the text wraps.
    policy.setHeightForWidth(!showsTail);
    setSizePolicy(policy);
    relayout();
}

int TamsoLabel::firstShownLine(const QTextLayout& layout) const
{
    const int count = layout.lineCount();
    if (!m_showsTail || count == 0)
        return 0;
    // The last line's bottom, back to the earliest line whose top leaves it in the height.
    const qreal scale = TamsoType::renderScale(font());
    const qreal bottom = (layout.lineAt(count - 1).y() + QFontMetricsF(font()).lineSpacing()) * scale;
    int first = count - 1;
    while (first > 0 && bottom - layout.lineAt(first - 1).y() * scale <= height() + 0.5)
        --first;
    return first;
}

QString TamsoLabel::shownText() const
{
    QTextLayout layout;
    layOut(layout, width());
    const int first = firstShownLine(layout);
    if (first == 0)
        return m_text;
    // Layout positions index m_text directly because layOut swaps each newline for one character,
    // leaving the length unchanged.
    return m_text.mid(layout.lineAt(first).textStart());
}

void TamsoLabel::setLineSpacing(qreal spacing)
{
    // NaN is unequal to itself, so it would pass the check below on every call and spoil the line
    // positions.
    if (!std::isfinite(spacing))
        spacing = 0;
    if (spacing == m_lineSpacing)
        return;
    m_lineSpacing = spacing;
    relayout();
}

void TamsoLabel::tamsoLeading(qreal size, qreal ratio)
{
    setFont(TamsoType::sans(size));
    setLineSpacing(TamsoType::lineSpacing(size, ratio, TamsoType::sansFamily));
}

void TamsoLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    // Alignment moves lines within the width without changing breaks or height, so a repaint is
    // enough.
    update();
}

qreal TamsoLabel::layOut(QTextLayout& layout, qreal width) const
{
    QString text = m_text;
    // QTextLayout breaks lines only at the Unicode line separator.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(m_alignment);
    layout.setTextOption(option);

    if (m_text.isEmpty())
        return 0;
    // Laid out at the size Qt draws the face, shown scaled to the size asked for.
    const qreal scale = TamsoType::renderScale(font());
    const qreal natural = QFontMetricsF(font()).lineSpacing();
    const qreal spacing = m_lineSpacing / scale;
    const qreal lineWidth = width < 0 ? std::numeric_limits<qreal>::max() / 4 : width / scale;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, lines * (natural + spacing)));
        ++lines;
    }
    layout.endLayout();
    if (lines == 0)
        return 0;
    return (lines * natural + (lines - 1) * spacing) * scale;
}

int TamsoLabel::heightForWidth(int width) const
{
    QTextLayout layout;
    return int(std::ceil(layOut(layout, width)));
}

QSize TamsoLabel::sizeHint() const
{
    QTextLayout layout;
    const qreal height = layOut(layout, -1);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    width *= TamsoType::renderScale(font());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void TamsoLabel::paintEvent(QPaintEvent*)
{
    QTextLayout layout;
    layOut(layout, width());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const qreal scale = TamsoType::renderScale(font());
    painter.scale(scale, scale);
    // Lines above the first shown end above the widget's top: none is cut through.
    const int first = firstShownLine(layout);
    layout.draw(&painter, QPointF(0, first > 0 ? -layout.lineAt(first).y() : 0));
}

void TamsoLabel::changeEvent(QEvent* event)
{
    // Line breaks and heights depend on the font, so a new one needs fresh geometry as well as a
    // repaint.
    if (event->type() == QEvent::FontChange)
        relayout();
    QWidget::changeEvent(event);
}

void TamsoLabel::relayout()
{
    updateGeometry();
    update();
}
