#pragma once

#include <QLabel>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class Scheduler;
class ScheduledTask;

// A number that counts with a cubic ease-out from `from` to its value the first
// time it comes on screen, at 30 ticks a second on the monotonic clock.
class CountingStat : public QLabel
{
    Q_OBJECT

public:
    using Format = std::function<QString(double)>;
    static constexpr std::chrono::milliseconds tickInterval {33};

    CountingStat(double from, double to, double durationSeconds, Format format, const Clock& clock,
                 Scheduler& scheduler, QWidget* parent = nullptr);
    ~CountingStat() override;

    double value() const { return m_value; }
    double to() const { return m_to; }
    bool isCounting() const { return m_ticker != nullptr; }

    // Once shown, a different target counts on from the value shown, with the
    // same duration and curve; before that it only becomes the target.
    void setTo(double to);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void start();
    void tick();
    void setValue(double value);

    double m_from;
    double m_to;
    double m_durationSeconds;
    Format m_format;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    double m_value;
    bool m_hasBeenShown = false;
    std::chrono::nanoseconds m_startedAt {0};
    std::unique_ptr<ScheduledTask> m_ticker;
};
