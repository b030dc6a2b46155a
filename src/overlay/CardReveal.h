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
// The cells the card is built from while `reveal` is under 1.
PixelAssembleSurface surface(double reveal);
// A card at rest, moved and grown to the nearest whole points, never smaller:
// without a compositor the window shows whole pixels only, and an edge between
// two would blend with the black beyond it.
QRectF onWholePoints(const QRectF& card);
// What of `card` is drawn at `reveal`: the cells laid so far, then the whole
// card. For windows that cannot be see-through.
QRegion drawnRegion(const QRectF& card, double reveal);

} // namespace CardReveal
