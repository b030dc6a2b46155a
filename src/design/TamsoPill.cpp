/*
 * Shows one line of text centred in a hairline frame, in a widget of fixed height whose width
 * follows the text. Text and colour arrive together through set, which also updates the accessible
 * name.
 */
#include "design/TamsoPill.h"

#include "design/ControlPainters.h"
#include "design/TamsoType.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Shared by sizeHint and paintEvent: measuring with another font would make the text miss its
// frame.
QFont pillFont()
{
    return TamsoType::monoTracked(10, 0.8);
}

} // namespace

TamsoPill::TamsoPill(qreal frameOpacity, QWidget* parent)
    : QWidget(parent)
    , m_frameOpacity(frameOpacity)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

void TamsoPill::set(const QString& text, const QColor& colour)
{
    // Only the text affects the width; a new colour just repaints.
    const bool resized = text != m_text;
    m_text = text;
    m_colour = colour;
    setAccessibleName(text);
    if (resized)
        updateGeometry();
    update();
}

QSize TamsoPill::sizeHint() const
{
    const qreal width = QFontMetricsF(pillFont()).horizontalAdvance(m_text) + 2 * padding;
    return QSize(int(std::ceil(width)), pillHeight);
}

void TamsoPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor frame = m_colour;
    // Multiplies any transparency already in the colour: 0.5 at a frame opacity of 0.4 gives 0.2.
    frame.setAlphaF(float(frame.alphaF() * m_frameOpacity));
    paintHairline(painter, rect(), frame);
    painter.setFont(pillFont());
    painter.setPen(m_colour);
    painter.drawText(QRectF(rect()).adjusted(padding, 0, -padding, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
