/*
 * Maps the time since a card began to show or hide to a reveal from 0 to 1, and that reveal to
 * opacities, a slide and the cells to draw. progress comes first and its result feeds the
 * functions that take a reveal. No state is kept, so equal inputs give equal frames.
 */
#include "overlay/CardReveal.h"

#include "design/TamsoPalette.h"

#include <algorithm>
#include <cmath>

namespace CardReveal {

double progress(bool isShowing, const QDateTime& revealStart, const QDateTime& now)
{
    const double elapsed = revealStart.msecsTo(now) / 1000.0;
    const double built = std::clamp(elapsed / seconds, 0.0, 1.0);
    // At 0.105 s, a quarter of the way, this gives 0.25 while showing and 0.75 while hiding.
    return isShowing ? built : 1 - built;
}

double contentOpacity(double reveal)
{
    return std::clamp((reveal - 0.55) / 0.35, 0.0, 1.0);
}

double edgeOpacity(double reveal)
{
    return std::clamp((reveal - 0.86) / 0.14, 0.0, 1.0);
}

double slideOffset(double distance, double reveal, bool compositing)
{
    const double offset = -distance * (1 - reveal);
    // Halves round away from zero: distance 10 at reveal 0.25 gives -7.5, which becomes -8.
    return compositing ? offset : std::round(offset);
}

PixelAssembleSurface surface(double reveal, bool compositing)
{
    constexpr double ramp = 0.09;
    if (compositing)
        return PixelAssembleSurface {reveal, cellSize, TamsoPalette::warmTint(), ramp, 0.88};
    // No ramp: a cell turns opaque at once, here when the fading one would be half in.
    return PixelAssembleSurface {reveal - ramp / 2, cellSize, TamsoPalette::warmTint(), 0, 0.88};
}

QRectF onWholePoints(const QRectF& card)
{
    return {std::round(card.left()), std::round(card.top()), std::ceil(card.width()), std::ceil(card.height())};
}

QRegion drawnRegion(const QRectF& card, double reveal)
{
    // The same limits as in CardSurface::paint, so region and painting switch to the whole card
    // together.
    if (reveal >= 0.999)
        return QRegion(card.toAlignedRect());
    QRegion region;
    if (reveal <= 0.001)
        return region;
    const PixelAssembleSurface cells = surface(reveal, false);
    const int columns = std::max(1, int(std::ceil(card.width() / cellSize)));
    const int rows = std::max(1, int(std::ceil(card.height() / cellSize)));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (cells.opacity(PixelAssembleSurface::threshold(column, row)) <= 0)
                continue;
            // A card 100 wide needs 8 columns; the last cell spans 98 to 112 and is cut at the
            // card's edge.
            const QRectF cell(card.left() + column * cellSize, card.top() + row * cellSize, cellSize, cellSize);
            region += cell.intersected(card).toAlignedRect();
        }
    }
    return region;
}

} // namespace CardReveal
