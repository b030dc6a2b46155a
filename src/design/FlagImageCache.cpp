#include "design/FlagImageCache.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int pixelsPerPoint = 4;
constexpr double maximumDisplaySize = double(FlagImageCache::maximumPixelSize) / pixelsPerPoint;

// The size in points the key and the drawing go by: NaN, infinities and
// non-positive sizes become 0 and huge ones the largest drawn size, so that
// turning it into an integer is always defined.
double usableDisplaySize(double displaySize)
{
    if (!std::isfinite(displaySize) || displaySize <= 0)
        return 0;
    return std::min(displaySize, maximumDisplaySize);
}

QImage emptyBitmap(int side)
{
    return QImage(side, side, QImage::Format_ARGB32_Premultiplied);
}

void draw(QSvgRenderer& svg, QImage& bitmap)
{
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(QPointF(0, 0), bitmap.size()));
}

// The flag at the size its file gives, no larger than the largest bitmap drawn;
// null when even that cannot be made.
QImage drawnAtItsOwnSize(QSvgRenderer& svg)
{
    QSize size = svg.defaultSize();
    if (size.isEmpty())
        size = QSize(1, 1);
    if (size.width() > FlagImageCache::maximumPixelSize || size.height() > FlagImageCache::maximumPixelSize)
        size.scale(FlagImageCache::maximumPixelSize, FlagImageCache::maximumPixelSize, Qt::KeepAspectRatio);
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        draw(svg, image);
    return image;
}

} // namespace

FlagImageCache::FlagImageCache(QString resourceFolder, BitmapMaker makeBitmap)
    : m_resourceFolder(std::move(resourceFolder))
    , m_makeBitmap(makeBitmap ? std::move(makeBitmap) : BitmapMaker(emptyBitmap))
{
}

QImage FlagImageCache::image(QStringView countryCode, double displaySize)
{
    const QString code = countryCode.toString().toLower();
    const double size = usableDisplaySize(displaySize);
    const QString key = code + u'@' + QString::number(int(size));
    if (const auto cached = m_images.constFind(key); cached != m_images.cend())
        return *cached;

    // A code is a file name, never a path.
    if (code.contains(u'/'))
        return {};
    const QString path = m_resourceFolder + u"/Flags/"_s + code + u".svg"_s;
    if (!QFileInfo(path).isFile())
        return {};
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};

    const int pixelSize = std::max(int(size * pixelsPerPoint), 1);
    QImage bitmap = m_makeBitmap(pixelSize);
    // The flag was loaded: show it as it is rather than no flag at all.
    if (bitmap.isNull() || bitmap.size() != QSize(pixelSize, pixelSize))
        return drawnAtItsOwnSize(svg);
    draw(svg, bitmap);

    if (size > 0)
        bitmap.setDevicePixelRatio(pixelSize / size);
    m_images.insert(key, bitmap);
    return bitmap;
}
