#pragma once

#include "overlay/LayerCache.h"

#include <QPointF>
#include <QRectF>

class QPainter;

// The shadow a floating card casts once built: black at `strength`, blurred by
// `radius`, moved by `offset`.
struct CardShadow
{
    double strength;
    double radius;
    QPointF offset;

    // Its opacity at a reveal: it fades in with the card's edges.
    double opacity(double reveal) const;
};

// The surface of a floating card: while it is built, the warm cells laid so
// far; once whole, the warm tint with the paper grain, its shadow and a
// hairline border. The whole card is kept as an image, the same on every frame.
class CardSurface
{
public:
    explicit CardSurface(CardShadow shadow)
        : m_shadow(shadow)
    {
    }

    const CardShadow& shadow() const { return m_shadow; }

    // Without compositing nothing can be see-through: no shadow is drawn.
    void paint(QPainter& painter, const QRectF& card, double reveal, bool compositing) const;

private:
    void paintShadow(QPainter& painter, const QRectF& card, double reveal, bool compositing) const;

    CardShadow m_shadow;
    mutable LayerCache m_layer;
};
