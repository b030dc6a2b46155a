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
double usableSize(double displaySize)
{
    if (!std::isfinite(displaySize) || displaySize <= 0)
        return 0;
    return std::min(displaySize, maximumDisplaySize);
}

} // namespace

FlagImageCache::FlagImageCache(QString resourceFolder)
    : m_resourceFolder(std::move(resourceFolder))
{
}

QImage FlagImageCache::image(QStringView countryCode, double displaySize)
{
    const QString code = countryCode.toString().toLower();
    const double size = usableSize(displaySize);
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
    QImage bitmap(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(0, 0, pixelSize, pixelSize));
    painter.end();

    if (size > 0)
        bitmap.setDevicePixelRatio(pixelSize / size);
    m_images.insert(key, bitmap);
    return bitmap;
}
