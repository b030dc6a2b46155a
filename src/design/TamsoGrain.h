#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// The paper grain: a grey 200 × 200 point texture tiled over surfaces in the
// overlay blend mode.
class TamsoGrain
{
public:
    TamsoGrain() = delete;

    static constexpr int side = 200;

    // The grain, made once per process by make().
    static const QImage& image();
    // "tamso-grain.png" from the textures, shown 200 × 200 points whatever its
    // pixel size; else generate().
    static QImage make();
    // Two octaves of value noise from a fixed seed: the same on every run,
    // seamless when tiled.
    static QImage generate();

    // Tiles the grain over `rect` at its natural size, in the overlay blend
    // mode at `opacity`, clipped to `rect`.
    static void paintLayer(QPainter& painter, const QRectF& rect, qreal opacity);
    // A window's ground: paper under the grain at half strength.
    static void paintWindowPaper(QPainter& painter, const QRectF& rect);
};
