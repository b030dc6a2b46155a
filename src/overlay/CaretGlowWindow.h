#pragma once

#include "overlay/PanelWindow.h"

#include <QWidget>

class CaretGlowModel;
class CaretGlowView;
class Clock;
class Scheduler;

// The caret glow's window on X11: a floating card's window that clicks also pass
// through (an empty input shape), so the application below keeps every click.
class CaretGlowWindow final : public QWidget, public PanelWindow
{
    Q_OBJECT

public:
    CaretGlowWindow(CaretGlowModel& model, const Clock& clock, Scheduler& scheduler);
    ~CaretGlowWindow() override;

    CaretGlowView& view() { return *m_view; }

    QRect frame() const override;
    void setFrame(const QRect& frame) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront(bool compositing) override;
    void orderOut() override;

private:
    void followDrawnRegion();

    CaretGlowView* m_view;
    bool m_compositing = true;
};
