/*
 * Draws a flag image clipped to a circle, or a pale disc when the cache gives none. The widget's
 * paintEvent() goes through the same static paint() that other callers can use with their own
 * painter. The image is asked for at each paint and not held here, so a new country code needs
 * only a repaint.
 */
#include "design/FlagIcon.h"

#include "design/FlagImageCache.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// A size that is not a positive number draws nothing and takes no room.
double usableIconSize(double size)
{
    // The cap keeps the later conversion to int within range.
    return std::isfinite(size) && size > 0 ? std::min(size, double(QWIDGETSIZE_MAX)) : 0.0;
}

} // namespace

FlagIcon::FlagIcon(FlagImageCache& cache, QString countryCode, double size, QWidget* parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_countryCode(std::move(countryCode))
    , m_size(usableIconSize(size))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

void FlagIcon::setCountryCode(QString countryCode)
{
    m_countryCode = std::move(countryCode);
    update();
}

QSize FlagIcon::sizeHint() const
{
    // Rounded up so that a fractional circle fits: 20.5 gives a side of 21.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void FlagIcon::paint(QPainter& painter, const QRectF& frame, FlagImageCache& cache, QStringView countryCode,
                     double size)
{
    // Checked again because direct callers of paint() bypass the constructor.
    size = usableIconSize(size);
    if (size <= 0)
        return;
    const QRectF circle(frame.center().x() - size / 2, frame.center().y() - size / 2, size, size);
    QPainterPath clip;
    clip.addEllipse(circle);

    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QImage flag = cache.image(countryCode, size);
    if (flag.isNull()) {
        painter.fillPath(clip, QColor::fromRgbF(0, 0, 0, 0.08f));
    } else {
        // Fill the circle keeping the flag's proportions; what overflows is cut off.
        const QSizeF flagSize = flag.deviceIndependentSize();
        // A 40 × 30 flag in a circle of 20 becomes about 26.7 × 20, centred, losing some 3.3 on
        // each side.
        QSizeF filled = flagSize.scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        if (filled.isEmpty())
            filled = circle.size();
        const QRectF target(circle.center().x() - filled.width() / 2, circle.center().y() - filled.height() / 2,
                            filled.width(), filled.height());
        // Intersecting keeps a clip the caller has already set, such as a row's bounds.
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.drawImage(target, flag);
    }
    painter.restore();
}

void FlagIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_cache, m_countryCode, m_size);
}
