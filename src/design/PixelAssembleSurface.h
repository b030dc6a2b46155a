#pragma once

#include <QColor>
#include <QRectF>

#include <cstdint>

class QPainter;

// A flat colour assembling itself from square cells as `progress` rises: each
// cell fades in over `ramp` from its own hashed threshold within `spread`.
// Holds no state, so every drawing depends only on these fields and the size.
struct PixelAssembleSurface
{
    double progress = 0;
    double cell = 14;
    QColor color;
    double ramp = 0.09;
    double spread = 0.88;

    // Cells start at the canvas's top left; the last column and row may reach beyond it.
    void paint(QPainter& painter, const QRectF& canvas) const;

    // The cell's place in the order of appearance, 0 to 9999.
    static std::uint64_t threshold(std::uint64_t column, std::uint64_t row);
    // 0 (hidden) to 1 (opaque) for a cell of the given threshold.
    double opacity(std::uint64_t threshold) const;
};
