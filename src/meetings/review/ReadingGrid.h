#pragma once

#include "platform/Scheduler.h"

#include <QWidget>

#include <memory>

class Clock;

// The voice grid while the meeting-notes service reads a meeting: compact, at
// a steady level, rippling on its own clock while it is on screen.
class ReadingGrid final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double level = 0.62;
    static constexpr int width = 110;

    ReadingGrid(const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);
    ~ReadingGrid() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const Clock& m_clock;
    Scheduler& m_scheduler;
    std::unique_ptr<ScheduledTask> m_ticker;
};
