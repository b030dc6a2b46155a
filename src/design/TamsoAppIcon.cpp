#include "design/TamsoAppIcon.h"

#include "design/TamsoGlyphView.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

const QString themeIconName = u"com.tamso.rorev"_s;

// The waveform's five bars at 16 pixels, on whole pixels: one column each, a
// column apart, their heights in the glyph's proportions rounded to even rows
// so each is centred on the tile.
void drawSixteenPixelBars(QImage& image)
{
    constexpr std::array heights {2, 6, 8, 4, 2};
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const int x = 4 + 2 * int(i);
        for (int y = 8 - heights[i] / 2; y < 8 + heights[i] / 2; ++y)
            image.setPixelColor(x, y, TamsoAppIcon::inkColor);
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

    // Icon themes leave a sixteenth of the side free around the shape.
    const qreal margin = size / 16.0;
    const QRectF ground(margin, margin, size - 2 * margin, size - 2 * margin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileColor);
    painter.drawRoundedRect(ground, ground.width() * 0.22, ground.height() * 0.22);
    if (size == 16) {
        painter.end();
        drawSixteenPixelBars(image);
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
