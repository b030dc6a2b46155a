/*
 * Turns a glyph value into a stroked line icon. glyphPath builds the outline in a fixed design
 * box, and the static paint scales that box into a frame and strokes it with a pen corrected for
 * the scale. The widget only stores the glyph and line width, asks for a repaint when either
 * changes, and calls the same paint that outside painters use.
 */
#include "design/TamsoGlyphView.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal designSide = 24;

// A subpath of straight segments through `points`.
void addPolyline(QPainterPath& path, std::initializer_list<QPointF> points)
{
    // The first point is read without a check, so the list must hold at least one. The path's
    // current point ends at the last one, which lets a caller continue the same subpath with
    // curves.
    auto point = points.begin();
    path.moveTo(*point);
    while (++point != points.end())
        path.lineTo(*point);
}

// A key dot: a segment so short that its round caps make a dot of the line's width.
void addDot(QPainterPath& path, QPointF centre)
{
    path.moveTo(centre);
    path.lineTo(centre + QPointF(0.01, 0));
}

// The glyph in design units: x to the right, y downwards, in the 24 × 24 box.
QPainterPath glyphPath(TamsoGlyph glyph)
{
    QPainterPath path;
    // A value without a case would leave the path empty and draw nothing, so a new glyph needs its
    // own case here.
    switch (glyph) {
    case TamsoGlyph::Waveform:
        // Each bar is centred on y = 12, so a change to one end needs the opposite change at the
        // other.
        addPolyline(path, {{4, 9}, {4, 15}});
        addPolyline(path, {{8, 6}, {8, 18}});
        addPolyline(path, {{12, 3}, {12, 21}});
        addPolyline(path, {{16, 7}, {16, 17}});
        addPolyline(path, {{20, 9.5}, {20, 14.5}});
        break;
    case TamsoGlyph::Globe:
        path.addEllipse(QRectF(3, 3, 18, 18));
        addPolyline(path, {{3, 12}, {21, 12}});
        path.moveTo(12, 3);
        // The two curves mirror each other about x = 12. A cubic stays inside its control points:
        // with them at x = 17 the curve bulges only to 15.75, and its twin to 8.25, well within
        // the circle.
        path.cubicTo(17, 8, 17, 16, 12, 21);
        path.moveTo(12, 3);
        path.cubicTo(7, 8, 7, 16, 12, 21);
        break;
    case TamsoGlyph::Text:
        addPolyline(path, {{4, 7}, {20, 7}});
        addPolyline(path, {{4, 12}, {20, 12}});
        addPolyline(path, {{4, 17}, {13, 17}});
        break;
    case TamsoGlyph::People:
        path.addEllipse(QRectF(6, 4, 7, 7));
        path.moveTo(3, 20);
        // The shoulders run from 3 to 16, centred on 9.5 like the head above them, and peak at
        // about y = 15.9, clear of the head's lower edge at 11.
        path.cubicTo(3, 14.5, 16, 14.5, 16, 20);
        path.moveTo(15.5, 5.5);
        path.cubicTo(19, 6, 19, 10.5, 15.5, 11);
        path.moveTo(17, 14);
        path.cubicTo(20, 15, 21, 17, 21, 20);
        break;
    case TamsoGlyph::Microphone:
        path.addRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
        path.moveTo(5.5, 11.5);
        path.cubicTo(5.5, 18, 18.5, 18, 18.5, 11.5);
        addPolyline(path, {{12, 18}, {12, 21}});
        break;
    case TamsoGlyph::Copy:
        path.addRect(QRectF(8, 3, 13, 13));
        // Only the left and bottom edges of the rear sheet are drawn. Nothing is filled, so a full
        // second square would show through the front one.
        addPolyline(path, {{16, 20}, {3, 20}, {3, 7}});
        break;
    case TamsoGlyph::Trash:
        addPolyline(path, {{3.5, 6}, {20.5, 6}});
        addPolyline(path, {{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}});
        addPolyline(path, {{5.5, 6}, {6.5, 20.5}, {17.5, 20.5}, {18.5, 6}});
        break;
    case TamsoGlyph::Keyboard:
        path.addRect(QRectF(2.5, 6, 19, 12));
        for (const qreal x : {6.0, 9.6, 13.2, 16.8})
            addDot(path, {x, 10});
        addPolyline(path, {{8, 14.5}, {16, 14.5}});
        break;
    case TamsoGlyph::ChevronUpDown:
        addPolyline(path, {{8, 10}, {12, 6}, {16, 10}});
        addPolyline(path, {{8, 14}, {12, 18}, {16, 14}});
        break;
    case TamsoGlyph::Close:
        addPolyline(path, {{6, 6}, {18, 18}});
        addPolyline(path, {{18, 6}, {6, 18}});
        break;
    case TamsoGlyph::Clock:
        path.addEllipse(QRectF(3, 3, 18, 18));
        addPolyline(path, {{12, 7}, {12, 12}, {15.5, 14}});
        break;
    case TamsoGlyph::Shield:
        addPolyline(path, {{12, 3}, {20, 6.5}, {20, 12}});
        // The curve carries on from (20, 12), where the polyline ended, so the shield is one
        // outline. Closing it joins (4, 6.5) to the top at (12, 3) with a proper corner instead of
        // two line ends.
        path.cubicTo(20, 16.5, 16, 19.5, 12, 21);
        path.cubicTo(8, 19.5, 4, 16.5, 4, 12);
        path.lineTo(4, 6.5);
        path.closeSubpath();
        break;
    case TamsoGlyph::Document:
        addPolyline(path, {{5, 3}, {14, 3}, {19, 8}, {19, 21}, {5, 21}});
        // Must come before the fold is added: closing acts on the current subpath, so later it
        // would close the fold and leave the page open.
        path.closeSubpath();
        addPolyline(path, {{14, 3}, {14, 8}, {19, 8}});
        break;
    case TamsoGlyph::Refresh:
        path.moveTo(20, 12);
        path.cubicTo(20, 6, 11, 4, 6.5, 7);
        // The second arc and its arrowhead are the first ones turned half a circle about (12, 12):
        // each point (x, y) becomes (24 - x, 24 - y), as (6.5, 7) becomes (17.5, 17). Change both
        // halves together.
        path.moveTo(4, 12);
        path.cubicTo(4, 18, 13, 20, 17.5, 17);
        addPolyline(path, {{4, 4}, {6.5, 7}, {3.5, 9.5}});
        addPolyline(path, {{20, 20}, {17.5, 17}, {20.5, 14.5}});
        break;
    case TamsoGlyph::Link:
        path.moveTo(10, 14);
        path.cubicTo(12, 16.5, 13.5, 16.5, 15, 14);
        path.lineTo(18, 11);
        path.cubicTo(20, 9, 20, 8, 18, 6);
        path.cubicTo(16, 4, 15, 4, 13, 6);
        path.lineTo(11.5, 7.5);
        // This link is the first one under the same half turn, so (10, 14) becomes (14, 10).
        path.moveTo(14, 10);
        path.cubicTo(12, 7.5, 10.5, 7.5, 9, 10);
        path.lineTo(6, 13);
        path.cubicTo(4, 15, 4, 16, 6, 18);
        path.cubicTo(8, 20, 9, 20, 11, 18);
        path.lineTo(12.5, 16.5);
        break;
    case TamsoGlyph::Gear:
        path.addEllipse(QPointF(12, 12), 3, 3);
        path.addEllipse(QPointF(12, 12), 6.5, 6.5);
        for (int tooth = 0; tooth < 8; ++tooth) {
            // Teeth stand 45 degrees apart and start on the outer ring's edge. Tooth 0 runs from
            // (18.5, 12) to (21, 12); tooth 2 points down, as y grows downwards.
            const qreal angle = tooth * M_PI / 4;
            const QPointF direction(std::cos(angle), std::sin(angle));
            addPolyline(path, {QPointF(12, 12) + 6.5 * direction, QPointF(12, 12) + 9 * direction});
        }
        break;
    }
    return path;
}

} // namespace

TamsoGlyphView::TamsoGlyphView(TamsoGlyph glyph, qreal lineWidth, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_lineWidth(lineWidth)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void TamsoGlyphView::setGlyph(TamsoGlyph glyph)
{
    m_glyph = glyph;
    update();
}

void TamsoGlyphView::setLineWidth(qreal lineWidth)
{
    m_lineWidth = lineWidth;
    update();
}

QSize TamsoGlyphView::sizeHint() const
{
    return {int(designSide), int(designSide)};
}

void TamsoGlyphView::paint(QPainter& painter, const QRectF& frame, TamsoGlyph glyph, qreal lineWidth,
                           const QColor& color)
{
    const qreal side = std::min(frame.width(), frame.height());
    // A zero side would make the pen width below a division by zero, and Qt draws a pen of width 0
    // as a one-pixel line rather than nothing.
    if (!std::isfinite(side) || side <= 0 || !std::isfinite(lineWidth) || lineWidth <= 0)
        return;
    // A 40 × 30 frame gives a side of 30 and a scale of 1.25; the 10 left over stay empty on the
    // right.
    const qreal scale = side / designSide;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.topLeft());
    painter.scale(scale, scale);
    // Thinner in design units as the icon grows, so the stroke stays the same on screen.
    QPen pen(color, lineWidth / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // Without this a brush already set on the caller's painter would fill the closed shapes.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyphPath(glyph));
    painter.restore();
}

void TamsoGlyphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_glyph, m_lineWidth, palette().color(foregroundRole()));
}
