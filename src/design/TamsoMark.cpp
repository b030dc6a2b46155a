/*
 * Draws an image at a given height, or a plain square when the image is null. The widget's size
 * hint and the static paint both take their dimensions from the same markSize, so the space asked
 * for matches what is drawn.
 */
#include "design/TamsoMark.h"

#include "design/TamsoAccessibility.h"
#include "design/TamsoAsset.h"
#include "design/TamsoPalette.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

const QImage& TamsoMark::sharedImage()
{
    // A null result is kept too: a failed first load is not tried again in this process.
    static const QImage image = TamsoAsset::image(u"tamso-mark"_s, u"png"_s);
    return image;
}

TamsoMark::TamsoMark(qreal size, QWidget* parent)
    : TamsoMark(size, sharedImage(), parent)
{
}

TamsoMark::TamsoMark(qreal size, QImage image, QWidget* parent)
    : QWidget(parent)
    , m_size(std::isfinite(size) && size > 0 ? size : 0)
    , m_image(std::move(image))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hideFromAssistiveTools(*this);
}

QSizeF TamsoMark::markSize(qreal size, const QImage& image)
{
    return image.isNull() ? QSizeF(size, size) : QSizeF(size * aspect, size);
}

QSizeF TamsoMark::markSize() const
{
    return markSize(m_size, m_image);
}

QSize TamsoMark::sizeHint() const
{
    const QSizeF size = markSize();
    // Rounded up so the mark is not cut: a size of 40 is 28.45 wide, giving 29 × 40.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void TamsoMark::paint(QPainter& painter, const QRectF& rect, qreal size, const QImage& image)
{
    QRectF target(QPointF(0, 0), markSize(size, image));
    // Nothing clips to rect, so a larger mark sticks out equally on opposite sides.
    target.moveCenter(rect.center());
    if (image.isNull()) {
        painter.fillRect(target, TamsoPalette::forest());
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void TamsoMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_size, m_image);
}
