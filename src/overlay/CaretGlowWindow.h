#pragma once

#include "overlay/FloatingWindow.h"

class CaretGlowModel;
class CaretGlowView;
class Clock;
class Scheduler;

// The caret glow's window: a floating card's window that clicks also pass
// through (an empty input shape), so the application below keeps every click.
class CaretGlowWindow final : public FloatingWindow
{
    Q_OBJECT

public:
    CaretGlowWindow(CaretGlowModel& model, const Clock& clock, Scheduler& scheduler);
    ~CaretGlowWindow() override;

    CaretGlowView& view() { return *m_view; }

protected:
    void setViewCompositing(bool compositing) override;
    QRegion viewDrawnRegion() const override;

private:
    CaretGlowView* m_view;
};
