/*
 * Builds the outline in design coordinates, then scales it evenly to the shorter side of the
 * rectangle and centres it.
 */
#include "design/MicrophoneShape.h"

#include <QTransform>

#include <algorithm>

QPainterPath MicrophoneShape::path(const QRectF& rect)
{
    QPainterPath design;
    design.setFillRule(Qt::WindingFill);
    // The capsule.
    design.addRoundedRect(QRectF(9, 2, 6, 12), 3, 3);
    // The stand: the cradle under the capsule and the stem, one outline.
    design.moveTo(17, 11);
    // The inner edge of the cradle runs right to left; the outer edge then returns by way of the
    // stem.
    design.cubicTo(17, 13.76, 14.76, 16, 12, 16);
    design.cubicTo(9.24, 16, 7, 13.76, 7, 11);
    design.lineTo(5, 11);
    design.cubicTo(5, 14.53, 7.61, 17.43, 11, 17.92);
    design.lineTo(11, 21);
    design.lineTo(13, 21);
    design.lineTo(13, 17.92);
    design.cubicTo(16.39, 17.43, 19, 14.53, 19, 11);
    design.closeSubpath();

    const qreal scale = std::min(rect.width(), rect.height()) / 24;
    const QPointF origin(rect.left() + (rect.width() - 24 * scale) * 0.5,
                         rect.top() + (rect.height() - 24 * scale) * 0.5);
    // Points are scaled first and moved second: a 48 × 24 rectangle at (0, 0) gives scale 1 and an
    // offset of (12, 0).
    QPainterPath fitted = QTransform::fromTranslate(origin.x(), origin.y()).scale(scale, scale).map(design);
    fitted.setFillRule(Qt::WindingFill);
    return fitted;
}
