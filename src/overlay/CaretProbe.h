#pragma once

#include "platform/Scheduler.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AccessibilityReader;
class CaretLocator;
class InsertionProbe;
class ProbeLog;
class WindowSystem;
struct CaretMark;

// The opt-in caret probe: once started (by "--probe-caret" or the user default
// "probe.caret"), it raises the switch that makes typing and the recording panel
// log their own lines, and writes to the probe log, every second until the app
// ends, what the accessibility interface tells about the focused field of the
// application dictated into. GUI thread only.
class CaretProbe
{
public:
    static constexpr Scheduler::Duration reportInterval {1000};

    struct Dependencies
    {
        InsertionProbe& probe;
        ProbeLog& log;
        CaretLocator& locator;
        AccessibilityReader& reader;
        // The application dictated into, after looking at the one in front.
        std::function<std::optional<qint32>()> targetProcessId;
        WindowSystem& windows;
        // Whether this process may read other applications' fields.
        std::function<bool()> trusted;
        Scheduler& scheduler;
    };

    explicit CaretProbe(Dependencies dependencies);
    ~CaretProbe();

    void start();
    bool isStarted() const { return m_timer != nullptr; }

    // What "resolved=" shows of a locator's answer.
    static QString resolvedText(const std::optional<CaretMark>& mark);

private:
    void report();

    Dependencies m_services;
    std::unique_ptr<ScheduledTask> m_timer;
};
