#pragma once

#include "platform/SharedInstance.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringView>

#include <functional>

// The round flags' bitmaps: each flag's SVG drawn once per country and whole
// point size, at four pixels per point, and kept for the life of the cache
// (the shared one lives as long as the process). Main thread only.
class FlagImageCache : public SharedInstance<FlagImageCache>
{
public:
    // Larger sizes are drawn at this many pixels a side and scaled by the view.
    static constexpr int maximumPixelSize = 1024;

    // Makes the empty bitmap a flag is drawn into, `side` pixels square; a null
    // image when it cannot be made (out of memory).
    using BitmapMaker = std::function<QImage(int side)>;

    // `resourceFolder` holds the "Flags" folder, one "<code>.svg" per country.
    explicit FlagImageCache(QString resourceFolder, BitmapMaker makeBitmap = {});
    FlagImageCache(const FlagImageCache&) = delete;
    FlagImageCache& operator=(const FlagImageCache&) = delete;

    // The flag of `countryCode` (any case) drawn for `displaySize` points, with
    // its device pixel ratio set so that it measures that many points. A null
    // image when the file is missing or unreadable; that is not remembered, so
    // the next call looks again. Sizes that are not a positive number are drawn
    // at one pixel. When the bitmap cannot be made, the flag drawn at its own
    // size (not kept, so the next call tries the bitmap again).
    QImage image(QStringView countryCode, double displaySize);

private:
    QString m_resourceFolder;
    BitmapMaker m_makeBitmap;
    QHash<QString, QImage> m_images;
};
