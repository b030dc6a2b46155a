/*
 * Draws a capsule bar over a soft halo, both faded by one animated value between 0 and 1.
 * setActive() gives that value its target, and each paint takes the two opacities from wherever
 * the fade stands at that moment.
 */
#include "overlay/StreamingCaret.h"

#include "design/SoftShadow.h"
#include "overlay/CaretStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    // Half the shorter side rounds the ends fully: the 2 by 16 bar gets a radius of 1.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

} // namespace

StreamingCaret::StreamingCaret(const Clock& clock, Scheduler& scheduler, std::function<void()> onFrame)
    : m_activeness(0, clock, scheduler, std::move(onFrame))
{
}

void StreamingCaret::setActive(bool active)
{
    // Returns before animateTo(), so a repeated call leaves a running fade alone.
    if (active == m_active)
        return;
    m_active = active;
    m_activeness.animateTo(active ? 1 : 0, EaseOut {fadeSeconds});
}

double StreamingCaret::opacity() const
{
    return 0.25 + 0.75 * m_activeness.value();
}

double StreamingCaret::haloOpacity() const
{
    return 0.55 * m_activeness.value();
}

void StreamingCaret::paint(QPainter& painter, QPointF centre) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied in, so an opacity the caller has set still counts.
    painter.setOpacity(painter.opacity() * opacity());
    if (const double halo = haloOpacity(); halo > 0) {
        // Blurred once and kept by the shadow painter; the fade is the painter's opacity.
        painter.save();
        // This comes on top of the caret's own opacity: halfway through a fade the caret is at
        // 0.625 and the halo at 0.625 × 0.275, about 0.17.
        painter.setOpacity(painter.opacity() * halo);
        const QRectF capsule(centre - QPointF(haloSize.width() / 2, haloSize.height() / 2), haloSize);
        SoftShadow::paint(painter, capsule, haloSize.width() / 2, CaretStyle::halo(), haloBlur, QPointF());
        // Takes the halo's factor off again, so the bar is drawn at the caret's opacity alone.
        painter.restore();
    }
    fillCapsule(painter, QRectF(centre - QPointF(barSize.width() / 2, barSize.height() / 2), barSize),
                CaretStyle::caret());
    painter.restore();
}
