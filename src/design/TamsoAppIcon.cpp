#include "design/TamsoAppIcon.h"

#include "design/TamsoGlyphView.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString themeIconName = u"com.tamso.rorev"_s;

// The waveform's five bars on whole pixels, for the sizes where a stroke between
// pixels would blur into the tile: bars as wide as the gaps between them (one
// pixel up to 24, two at 32, three at 48), heights in the glyph's proportions rounded to even
// rows so each is centred on the tile.
void drawBarsOnWholePixels(QImage& image)
{
    // The glyph's bar heights, in its 24-unit box.
    constexpr std::array glyphHeights {6.0, 12.0, 18.0, 10.0, 5.0};
    const int size = image.width();
    const int barWidth = std::max(1, size / 16);
    const int tallest = size / 2 / 2 * 2;
    const int left = (size - 9 * barWidth + 1) / 2;
    for (std::size_t i = 0; i < glyphHeights.size(); ++i) {
        const int height = std::max(barWidth, 2 * int(std::lround(glyphHeights[i] / 18.0 * tallest / 2)));
        const int x = left + 2 * barWidth * int(i);
        for (int y = (size - height) / 2; y < (size + height) / 2; ++y) {
            for (int column = x; column < x + barWidth; ++column)
                image.setPixelColor(column, y, TamsoAppIcon::inkColor);
        }
    }
}

} // namespace

// The palette's forest and paper.
const QColor TamsoAppIcon::tileColor(0x1B, 0x4D, 0x3F);
const QColor TamsoAppIcon::inkColor(0xFB, 0xF9, 0xF3);

QImage TamsoAppIcon::image(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Icon themes leave a sixteenth of the side free around the shape; the small
    // sizes on whole pixels, so the tile's sides stay sharp.
    const bool small = size <= wholePixelSize;
    const qreal margin = small ? std::max(1.0, std::round(size / 16.0)) : size / 16.0;
    const QRectF ground(margin, margin, size - 2 * margin, size - 2 * margin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileColor);
    painter.drawRoundedRect(ground, ground.width() * 0.22, ground.height() * 0.22);
    if (small) {
        painter.end();
        drawBarsOnWholePixels(image);
        return image;
    }

    // The glyph's 24-unit box, inset so its bars keep clear of the corners; two
    // units thick.
    const QRectF glyph =
        ground.adjusted(ground.width() * 0.14, ground.height() * 0.14, -ground.width() * 0.14, -ground.height() * 0.14);
    TamsoGlyphView::paint(painter, glyph, TamsoGlyph::Waveform, glyph.width() / 12, inkColor);
    return image;
}

QIcon TamsoAppIcon::forApplication(const QString& resourceFolder)
{
    QIcon icon;
    if (!resourceFolder.isEmpty()) {
        const QDir theme(QDir(resourceFolder).filePath(u"../icons/hicolor"_s));
        for (const int size : sizes) {
            const QString file = theme.filePath(u"%1x%1/apps/%2.png"_s.arg(size).arg(themeIconName));
            if (QFileInfo(file).isFile())
                icon.addFile(file, QSize(size, size));
        }
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(themeIconName);
    if (icon.isNull()) {
        for (const int size : {16, 32, 48, 64, 128})
            icon.addPixmap(QPixmap::fromImage(image(size)));
    }
    return icon;
}
