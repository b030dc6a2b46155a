// Writes the textures the design system draws: four dither meshes as WebP and
// the product mark as PNG, into the folder given as the only argument. Run by
// the build; exits non-zero when a file cannot be written (without Qt's WebP
// plugin QImage::save only returns false, and the meshes would silently draw
// their fallback colour).
#include "design/TamsoMark.h"
#include "design/TamsoPalette.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The classic 8 × 8 ordered-dither matrix: thresholds spread so that each
// level turns on pixels far from the ones already on.
constexpr std::array<std::array<int, 8>, 8> bayer {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

struct Mesh
{
    const char* name;
    QColor light;
    QColor deep;
};

constexpr int meshWidth = 480;
constexpr int meshHeight = 320;
// Each dither dot is this many pixels square, so it survives scaling.
constexpr int dot = 2;

// A soft diagonal sweep from the light colour to the deep one, dithered to
// the two colours only.
QImage dither(const Mesh& mesh)
{
    QImage image(meshWidth, meshHeight, QImage::Format_RGB32);
    const QRgb light = mesh.light.rgb();
    const QRgb deep = mesh.deep.rgb();
    for (int y = 0; y < meshHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < meshWidth; ++x) {
            const double along = (double(x) / meshWidth + double(y) / meshHeight) / 2;
            const double level = 0.5 - 0.5 * std::cos(along * M_PI * 3);
            const double threshold = (bayer[(y / dot) % 8][(x / dot) % 8] + 0.5) / 64;
            row[x] = level > threshold ? deep : light;
        }
    }
    return image;
}

// Our own mark: three rising paper bars on a forest tile.
QImage mark()
{
    constexpr int height = 512;
    const int width = int(std::lround(height * TamsoMark::aspect));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TamsoPalette::forest());
    painter.drawRoundedRect(QRectF(0, 0, width, height), width * 0.16, width * 0.16);
    painter.setBrush(TamsoPalette::paper());
    const qreal barWidth = width * 0.14;
    const std::array<qreal, 3> barHeights {0.28, 0.46, 0.64};
    for (std::size_t i = 0; i < barHeights.size(); ++i) {
        const qreal barHeight = height * barHeights[i];
        const QRectF bar(width * (0.22 + 0.21 * qreal(i)), height * 0.8 - barHeight, barWidth, barHeight);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
    }
    return image;
}

bool save(const QImage& image, const QString& path, int quality)
{
    if (image.save(path, nullptr, quality))
        return true;
    std::fprintf(stderr, "tamso-texture-generator: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tamso-texture-generator <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(u"."_s)) {
        std::fprintf(stderr, "tamso-texture-generator: cannot create %s\n", argv[1]);
        return 1;
    }

    const std::array<Mesh, 4> meshes {{
        {"dither-gold", QColor(0xF4, 0xEC, 0xD2), QColor(0xDD, 0xC5, 0x82)},
        {"dither-green", QColor(0xE4, 0xEE, 0xE9), TamsoPalette::volt()},
        {"dither-sky", QColor(0xE8, 0xF0, 0xF6), QColor(0xB9, 0xD0, 0xE3)},
        {"dither-ash", QColor(0xF0, 0xEE, 0xE9), QColor(0xCF, 0xCB, 0xC2)},
    }};
    bool written = true;
    // Quality 100 makes the WebP writer lossless: the dots stay two colours.
    for (const Mesh& mesh : meshes)
        written &= save(dither(mesh), folder.filePath(QString::fromLatin1(mesh.name) + u".webp"_s), 100);
    written &= save(mark(), folder.filePath(u"tamso-mark.png"_s), -1);
    return written ? 0 : 1;
}
