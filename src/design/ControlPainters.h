#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <functional>

class QFont;
class QLabel;
class QPainter;
class QPaintDevice;

// Small painters and styling steps the controls share.

// A 1-point stroke inside `rect`, butt caps and miter joins.
void paintHairline(QPainter& painter, const QRectF& rect, const QColor& colour);

// A transparent image of `size` points at `devicePixelRatio`, to paint a layer into.
QImage transparentLayer(const QSizeF& size, qreal devicePixelRatio);

// Runs `paint` into a transparent image of `device`'s size and draws it once at
// `opacity`, so overlapping layers fade as one instead of showing through each
// other, and an overlay blend inside never reaches what lies behind.
void paintWithGroupOpacity(QPainter& painter, const QPaintDevice& device, qreal opacity,
                           const std::function<void(QPainter&)>& paint);

// Scales what `painter` draws next by `scale` around `centre`.
void scaleAround(QPainter& painter, const QPointF& centre, qreal scale);

// Gives `label` `font` tracked by `tracking` points and `tint` as its text colour.
void applyTrackedFace(QLabel& label, QFont font, qreal tracking, const QColor& tint);
