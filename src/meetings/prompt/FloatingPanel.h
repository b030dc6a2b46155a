#pragma once

#include "platform/Scheduler.h"

#include <QSize>

#include <functional>
#include <memory>

class Clock;
class CompositingManager;
class FloatingPanelModel;
class PanelWindow;
class ScreenLayout;
class WindowSystem;

// The window of a floating meeting card (the prompt, the recording badge): it
// sits at the top of the screen the user works on, above every window and on
// every desktop, and never takes the focus. present() starts the card's reveal
// and brings the window in front; dismiss() starts the hide and orders the
// window out once it has run, unless the card was presented again since.
class FloatingPanel
{
public:
    enum class Placement {
        // The prompt, centred at the top.
        TopCenter,
        // The recording badge, in the top-right corner.
        TopRight,
    };

    // What places and shows a card, the same for every card: the screens, the
    // window in front, whether a compositor runs, and time.
    struct Context
    {
        ScreenLayout& screens;
        WindowSystem& windows;
        CompositingManager& compositor;
        const Clock& clock;
        Scheduler& scheduler;
    };

    struct Dependencies
    {
        std::unique_ptr<PanelWindow> window;
        // The window's size now: asked at every placing.
        std::function<QSize()> size;
        Context context;
    };

    // Under the top edge of the screen's free area, and in from its right edge.
    static constexpr int topMargin = 10;
    static constexpr int rightMargin = 14;
    // The hide plays for 0.42 s; the window leaves a little after.
    static constexpr Scheduler::Duration orderOutDelay {470};

    explicit FloatingPanel(Dependencies dependencies);
    ~FloatingPanel();
    Q_DISABLE_COPY_MOVE(FloatingPanel)

    // Moves the window to `placement` on the screen the user works on; without
    // a screen it stays where it is.
    void place(Placement placement);
    void present(FloatingPanelModel& model, Placement placement);
    // Only while `model` shows.
    void dismiss(FloatingPanelModel& model);

    PanelWindow& window() { return *m_window; }

private:
    std::unique_ptr<PanelWindow> m_window;
    std::function<QSize()> m_size;
    Context m_context;
    std::unique_ptr<ScheduledTask> m_orderOut;
};
