#include "overlay/StreamingCaret.h"

#include "overlay/CaretStyle.h"
#include "overlay/SoftBlur.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour)
{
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
    painter.setOpacity(painter.opacity() * opacity());
    if (const double halo = haloOpacity(); halo > 0) {
        const QImage& image = haloImage();
        const QSizeF drawn = image.deviceIndependentSize();
        painter.save();
        painter.setOpacity(painter.opacity() * halo);
        painter.drawImage(centre - QPointF(drawn.width() / 2, drawn.height() / 2), image);
        painter.restore();
    }
    fillCapsule(painter, QRectF(centre - QPointF(barSize.width() / 2, barSize.height() / 2), barSize),
                CaretStyle::caret());
    painter.restore();
}

const QImage& StreamingCaret::haloImage()
{
    static const QImage image = SoftBlur::blurredShape(
        haloSize, haloBlur, 2, [](QPainter& painter, QRectF rect) { fillCapsule(painter, rect, CaretStyle::halo()); });
    return image;
}
