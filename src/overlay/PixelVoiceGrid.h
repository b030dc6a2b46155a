#pragma once

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

// The voice grid: rows of small rounded cells whose lit band around the middle
// row widens with the voice and ripples along the columns even in silence.
// Every frame is a pure function of the level, the layout, the width and the
// time, so it keeps no state.
class PixelVoiceGrid
{
public:
    PixelVoiceGrid() = delete;

    static constexpr double cellSide = 3.5;
    static constexpr double rowPitch = 6.5;
    static constexpr double smallestGap = 2.5;
    static constexpr double cornerRadius = 0.9;
    // At most 24 frames a second.
    static constexpr int frameMilliseconds = 42;

    struct Shape
    {
        int columns;
        int rows;
        int centreRow;
        // The centre row's distance to the edge, plus one.
        int span;
        // The view's height; the last row reaches a little below it.
        double height;
    };
    static Shape shape(bool compact);

    struct Cell
    {
        int column;
        int row;
        QRectF rect;
        // 0 for an unlit cell, up to 1 for the centre of the lit band.
        double k;
        QColor colour;
        double opacity;
    };

    // The space between columns for a grid `width` wide: spread to fill it,
    // never under the smallest gap (then the grid runs past the right edge).
    static double gap(double width, bool compact);
    // Calls `visit` for every cell, column by column, top to bottom. `level` is
    // the voice level, 0 to 1; `t` the time in seconds since 2001-01-01 UTC.
    static void forEachCell(double level, bool compact, double width, double t,
                            const std::function<void(const Cell&)>& visit);
    // Draws the cells with `frame`'s top-left as the grid's.
    static void paint(QPainter& painter, const QRectF& frame, double level, bool compact, double t);
};
