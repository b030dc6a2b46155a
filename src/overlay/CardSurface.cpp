/*
 * Draws a card in one of two ways, chosen by the reveal. While it builds, shadow, cells and border
 * are painted directly; once it is whole, a callback handed to m_layer paints shadow, tint, grain
 * and border. Both go from shadow to surface to border, so the border is not covered.
 */
#include "overlay/CardSurface.h"

#include "design/ControlPainters.h"
#include "design/SoftShadow.h"
#include "design/TamsoGrain.h"
#include "design/TamsoPalette.h"
#include "overlay/CardReveal.h"

#include <QPainter>

namespace {

void paintBorder(QPainter& painter, const QRectF& card, double reveal)
{
    if (const double edge = CardReveal::edgeOpacity(reveal); edge > 0) {
        QColor colour = TamsoPalette::alpha12();
        colour.setAlphaF(float(colour.alphaF() * edge));
        paintHairline(painter, card, colour);
    }
}

} // namespace

double CardShadow::opacity(double reveal) const
{
    return strength * CardReveal::edgeOpacity(reveal);
}

void CardSurface::paint(QPainter& painter, const QRectF& card, double reveal, bool compositing) const
{
    if (reveal <= 0.001)
        return;
    if (reveal >= 0.999) {
        // The margin is the shadow's radius plus its downward offset: a radius of 20 moved down by
        // 6 gives 26.
        m_layer.draw(painter, card, m_shadow.radius + m_shadow.offset.y(), compositing,
                     [&](QPainter& layer, const QRectF& at) {
                         paintShadow(layer, at, reveal, compositing);
                         layer.fillRect(at, TamsoPalette::warmTint());
                         TamsoGrain::paintLayer(layer, at, 0.5);
                         paintBorder(layer, at, reveal);
                     });
        return;
    }
    paintShadow(painter, card, reveal, compositing);
    painter.save();
    // Keeps the cells inside the card, whose size need not be a multiple of the cell size. Shadow
    // and border are painted outside this clip.
    painter.setClipRect(card);
    CardReveal::surface(reveal, compositing).paint(painter, card);
    painter.restore();
    paintBorder(painter, card, reveal);
}

void CardSurface::paintShadow(QPainter& painter, const QRectF& card, double reveal, bool compositing) const
{
    // One blurred image at full strength, faded by the painter: a colour per
    // frame would blur afresh on each.
    const double edge = CardReveal::edgeOpacity(reveal);
    if (edge <= 0 || !compositing)
        return;
    painter.save();
    // Multiplied, not set, so a fade already on the painter still counts: 0.5 with an edge of 0.5
    // gives 0.25.
    painter.setOpacity(painter.opacity() * edge);
    SoftShadow::paint(painter, card, 0, QColor::fromRgbF(0, 0, 0, float(m_shadow.strength)), m_shadow.radius,
                      m_shadow.offset);
    painter.restore();
}
