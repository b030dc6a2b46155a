#pragma once

#include "design/PixelAssembleSurface.h"

#include <QDateTime>
#include <QRectF>
#include <QRegion>

// How far a floating card (the recording panel, the meeting prompt, the
// recording badge) is built: it assembles from cells over 0.42 s when it
// starts showing and comes apart the same way when it hides. The content
// fades in over the second half of the build, shadow and border over its last
// seventh.
namespace CardReveal {

inline constexpr double seconds = 0.42;
inline constexpr double cellSize = 14;

// 0 withdrawn, 1 whole.
double progress(bool isShowing, const QDateTime& revealStart, const QDateTime& now);
double contentOpacity(double reveal);
double edgeOpacity(double reveal);
// How far up the card sits at `reveal` as it slides `distance` points down
// into place. Without a compositor the window shows whole pixels only, so the
// card moves by whole points.
double slideOffset(double distance, double reveal, bool compositing);
// The cells the card is built from while `reveal` is under 1. Without a
// compositor a cell cannot be part see-through (its pixels would show dark):
// each shows whole from the middle of its fade, or not at all.
PixelAssembleSurface surface(double reveal, bool compositing);
// A card at rest, moved and grown to the nearest whole points, never smaller:
// without a compositor the window shows whole pixels only, and an edge between
// two would blend with the black beyond it.
QRectF onWholePoints(const QRectF& card);
// What of `card` is drawn at `reveal` without a compositor: the whole cells
// laid so far, then the whole card.
QRegion drawnRegion(const QRectF& card, double reveal);

} // namespace CardReveal
