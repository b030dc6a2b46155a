/*
 * Paints the voice level as a grid of small rounded cells that light up outwards from the centre
 * row. forEachCell() derives each cell from its arguments alone, and paint() draws what it hands
 * over.
 */
#include "overlay/PixelVoiceGrid.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

PixelVoiceGrid::Shape PixelVoiceGrid::shape(bool compact)
{
    return compact ? Shape {27, 5, 2, 3, 28} : Shape {35, 7, 3, 4, 42};
}

double PixelVoiceGrid::gap(double width, bool compact)
{
    const int columns = shape(compact).columns;
    // The spare width is shared among the gaps, one fewer than the columns. In a narrow frame the
    // smallest gap wins, and the grid runs wider than the frame.
    return std::max((width - columns * cellSide) / (columns - 1), smallestGap);
}

void PixelVoiceGrid::forEachCell(double level, bool compact, double width, double t,
                                 const std::function<void(const Cell&)>& visit)
{
    const Shape grid = shape(compact);
    const double pitch = gap(width, compact) + cellSide;
    for (int i = 0; i < grid.columns; ++i) {
        // The two waves add at most 0.28 either way: at level 0.9 the sum stays above 1.02, so
        // every column is at full reach.
        const double v = 0.16 * std::sin(8 * t + 0.72 * i) + 0.12 * std::sin(3.7 * t - 0.31 * i) + 1.45 * level;
        const double reach = grid.span * std::clamp(v, 0.0, 1.0);
        for (int j = 0; j < grid.rows; ++j) {
            const int d = std::abs(j - grid.centreRow);
            // Strictly less, so at a reach of 0 even the centre row stays dark.
            const bool lit = d < reach;
            // With a span of 4, a lit cell gets 1 in the centre row, then 0.75, 0.5 and 0.25.
            const double k = lit ? 1 - double(d) / grid.span : 0;
            Cell cell {
                i,
                j,
                QRectF(i * pitch, rowPitch * j, cellSide, cellSide),
                k,
                QColor::fromRgbF(float((27 + 7 * k) / 255), float((77 + 34 * k) / 255), float((63 + 20 * k) / 255)),
                lit ? 0.42 + 0.58 * k : 0.1,
            };
            visit(cell);
        }
    }
}

void PixelVoiceGrid::paint(QPainter& painter, const QRectF& frame, double level, bool compact, double t)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The rounded corners flattened once: 245 cells a frame would otherwise
    // each turn the same curves into lines again.
    static const QPolygonF cellOutline = [] {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, cellSide, cellSide), cornerRadius, cornerRadius);
        return path.toFillPolygon();
    }();
    const QTransform base = painter.transform();
    forEachCell(level, compact, frame.width(), t, [&](const Cell& cell) {
        QColor colour = cell.colour;
        colour.setAlphaF(float(cell.opacity));
        painter.setBrush(colour);
        // Each cell starts from the painter's original transform, as the offsets would otherwise
        // add up.
        painter.setTransform(
            QTransform(base).translate(frame.left() + cell.rect.left(), frame.top() + cell.rect.top()));
        painter.drawPolygon(cellOutline);
    });
    painter.restore();
}
