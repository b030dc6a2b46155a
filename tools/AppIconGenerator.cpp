// Draws the app's icon for the desktop's icon theme: the app's own waveform
// glyph, in paper on a forest tile. Arguments: the theme's folder, then the
// sizes in pixels; writes "<n>x<n>/apps/com.tamso.rorev.png" under the folder
// for each. Run by the build.
#include "design/TamsoGlyphView.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The palette's forest and paper.
const QColor tile(0x1B, 0x4D, 0x3F);
const QColor ink(0xFB, 0xF9, 0xF3);

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Icon themes leave a sixteenth of the side free around the shape.
    const qreal margin = size / 16.0;
    const QRectF ground(margin, margin, size - 2 * margin, size - 2 * margin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(ground, ground.width() * 0.22, ground.height() * 0.22);

    // The glyph's 24-unit box, inset so its bars keep clear of the corners; two
    // units thick, which still reads at 16 pixels.
    const QRectF glyph =
        ground.adjusted(ground.width() * 0.14, ground.height() * 0.14, -ground.width() * 0.14, -ground.height() * 0.14);
    TamsoGlyphView::paint(painter, glyph, TamsoGlyph::Waveform, glyph.width() / 12, ink);
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <icon theme folder> <size>...\n", argv[0]);
        return 2;
    }
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "not an icon size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = u"%1x%1/apps"_s.arg(size);
        if (!theme.mkpath(folder) || !drawIcon(size).save(theme.filePath(folder + u"/com.tamso.rorev.png"_s))) {
            std::fprintf(stderr, "cannot write the %d pixel icon under %s\n", size, argv[1]);
            return 1;
        }
    }
    return 0;
}
