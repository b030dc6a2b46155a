/*
 * Draws a tinted square with a white tick, either as a widget or through the static paint onto a
 * caller's painter. The paint event uses that same paint, so both look alike. The widget's size is
 * set once, and one that is not finite and positive becomes 0.
 */
#include "design/TamsoCheckMark.h"

#include "design/TamsoAccessibility.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

qreal usableMarkSize(qreal size)
{
    return std::isfinite(size) && size > 0 ? size : 0;
}

} // namespace

TamsoCheckMark::TamsoCheckMark(qreal size, const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_size(usableMarkSize(size))
    , m_tint(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAssistiveTools(*this);
}

qreal TamsoCheckMark::tickWidth(qreal size)
{
    // The floor applies below a side of about 11.8: a side of 10 gives 1.3 rather than 1.1, a side
    // of 20 gives 2.2.
    return std::max(0.11 * size, 1.3);
}

void TamsoCheckMark::paint(QPainter& painter, const QPointF& origin, qreal size, const QColor& tint)
{
    painter.save();
    painter.translate(origin);
    painter.fillRect(QRectF(0, 0, size, size), tint);
    // The points are fractions of the side, so at 20 the tick starts at (5.2, 10.4).
    QPainterPath tick(QPointF(0.26, 0.52) * size);
    tick.lineTo(QPointF(0.43, 0.69) * size);
    tick.lineTo(QPointF(0.75, 0.32) * size);
    QPen pen(Qt::white, tickWidth(size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

QSize TamsoCheckMark::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void TamsoCheckMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_size, m_tint);
}
