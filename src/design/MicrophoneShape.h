#pragma once

#include <QPainterPath>
#include <QRectF>

// A microphone's outline to fill (capsule and stand), as the caret glow's chip
// shows it. Designed in a 24 × 24 box and centred in the rectangle it is given.
class MicrophoneShape
{
public:
    // Fill it with the non-zero winding rule, which the path carries.
    static QPainterPath path(const QRectF& rect);
};
