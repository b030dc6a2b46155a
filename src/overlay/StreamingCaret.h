#pragma once

#include "design/AnimatedValue.h"

#include <QPointF>

#include <functional>

class QPainter;

// The caret after the live transcript: a bar with a soft halo, bright while a
// dictation runs and dimmed otherwise, easing between the two over 0.2 s. It
// does not blink.
class StreamingCaret
{
public:
    static constexpr double fadeSeconds = 0.2;
    // The halo's capsule; the bar sits centred on it.
    static constexpr QSizeF haloSize {7, 19};
    static constexpr QSizeF barSize {2, 16};
    static constexpr double haloBlur = 5;

    // `onFrame` runs on every step of a fade, to redraw.
    StreamingCaret(const Clock& clock, Scheduler& scheduler, std::function<void()> onFrame = {});

    bool isActive() const { return m_active; }
    // Fades to the new state when it changes; the same state again changes nothing.
    void setActive(bool active);

    // The whole caret's opacity: 1 active, 0.25 idle.
    double opacity() const;
    // The halo's own opacity: 0.55 active, 0 idle.
    double haloOpacity() const;

    // Draws the caret centred on `centre`.
    void paint(QPainter& painter, QPointF centre) const;

private:
    bool m_active = false;
    // 0 idle, 1 active.
    AnimatedValue<double> m_activeness;
};
