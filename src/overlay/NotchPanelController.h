#pragma once

#include "core/OverlayAnchor.h"
#include "design/AnimatedValue.h"
#include "platform/Scheduler.h"

#include <QRect>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

class Clock;
class CompositingManager;
class InsertionProbe;
class OverlayModel;
class PanelWindow;
class PointerState;
class ProbeLog;
class ScreenLayout;
class SettingsStore;
class WindowSystem;
struct ScreenGeometry;

// The recording panel's window as the dictation drives it: shown at the saved
// anchor, withdrawn after a delay, and after the user dragged it snapped to
// the nearest of the six anchors, which becomes the saved one. With the caret
// probe on, the settle steps write "SETTLE" lines to the probe log.
//
// Every show() starts a new generation; a hide acts only if no show() came
// after it was asked for, so an earlier dictation's late hide never withdraws
// a later one's panel.
class NotchPanelController
{
public:
    struct Dependencies
    {
        SettingsStore& settings;
        std::unique_ptr<PanelWindow> window;
        ScreenLayout& screens;
        WindowSystem& windows;
        PointerState& pointer;
        CompositingManager& compositor;
        const InsertionProbe& probe;
        ProbeLog& probeLog;
        const Clock& clock;
        Scheduler& scheduler;
    };

    // The hide's withdrawal runs this long before the window is ordered out.
    static constexpr Scheduler::Duration withdrawal {470};
    // A drag counts as ended once the window stood still this long with the button up.
    static constexpr Scheduler::Duration settleCheck {120};
    static constexpr double snapSeconds = 0.2;
    static constexpr Scheduler::Duration settlingAfterSnap {300};

    static constexpr QSize fullSize {390, 216};
    static constexpr QSize compactSize {300, 104};
    static constexpr int offerHeight = 44;

    NotchPanelController(OverlayModel& model, Dependencies dependencies);
    ~NotchPanelController();
    Q_DISABLE_COPY_MOVE(NotchPanelController)

    // Sizes the window for the layout and the offer, places it at the saved
    // anchor on the screen the user works on, starts the reveal and brings it
    // in front.
    void show();
    // After `delay`, starts the withdrawal (`revealStart` now, then
    // `isShowing` false), and 0.47 s later orders the window out; each step
    // does nothing when a show() came since the hide was asked for.
    void hide(Scheduler::Duration delay);

    PanelWindow& window() { return *m_window; }
    bool isSettling() const { return m_isSettling; }
    // The window's size for the current layout and offer.
    QSize panelSize() const;

private:
    void scheduleSettle();
    void settleOntoNearestAnchor();
    void mouseUp();
    void followSnap();
    void log(const QString& line);
    std::optional<ScreenGeometry> screenHolding(const QRect& frame) const;
    void schedule(Scheduler::Duration delay, Scheduler::Callback callback);

    OverlayModel& m_model;
    SettingsStore& m_settings;
    std::unique_ptr<PanelWindow> m_window;
    ScreenLayout& m_screens;
    WindowSystem& m_windows;
    PointerState& m_pointer;
    CompositingManager& m_compositor;
    const InsertionProbe& m_probe;
    ProbeLog& m_probeLog;
    const Clock& m_clock;
    Scheduler& m_scheduler;

    quint64 m_showGeneration = 0;
    bool m_isSettling = false;
    std::unique_ptr<ScheduledTask> m_settleWork;
    AnimatedValue<QRectF> m_snap;
    bool m_snapping = false;
    QPoint m_snapTarget;
    // Where the last snap ended and what it aimed at, when it missed: a
    // settle from there to the same target would only miss again.
    std::optional<std::pair<QPoint, QPoint>> m_missedSnap;
    // Dropped with the controller, so nothing runs after it is gone.
    std::vector<std::unique_ptr<ScheduledTask>> m_pending;
};
