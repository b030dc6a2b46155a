/*
 * Shows, withdraws and snaps the recording panel's window. Each move the window reports restarts a
 * short timer; when it fires with the button up, or the button comes up over the window, the
 * nearest anchor is saved and a snap towards it begins. The snap moves the window through
 * followSnap(), and those moves are reported too, so m_isSettling holds off another settle until
 * some time after the landing.
 */
#include "overlay/NotchPanelController.h"

#include "core/SettingsStore.h"
#include "insertion/InsertionProbe.h"
#include "insertion/ProbeLog.h"
#include "overlay/MainScreen.h"
#include "overlay/OverlayModel.h"
#include "overlay/PanelWindow.h"
#include "overlay/ProbeText.h"
#include "platform/Clock.h"
#include "platform/CompositingManager.h"
#include "platform/PointerState.h"
#include "platform/ScreenLayout.h"
#include "platform/WindowSystem.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Positions are whole pixels; a centred one may fall on a half, and an
// unrounded target would never equal where the window actually is.
QPoint rounded(QPointF point)
{
    return QPoint(qRound(point.x()), qRound(point.y()));
}

} // namespace

NotchPanelController::NotchPanelController(OverlayModel& model, Dependencies dependencies)
    : m_model(model)
    , m_settings(dependencies.settings)
    , m_window(std::move(dependencies.window))
    , m_screens(dependencies.screens)
    , m_windows(dependencies.windows)
    , m_pointer(dependencies.pointer)
    , m_compositor(dependencies.compositor)
    , m_probe(dependencies.probe)
    , m_probeLog(dependencies.probeLog)
    , m_clock(dependencies.clock)
    , m_scheduler(dependencies.scheduler)
    , m_snap(QRectF(), dependencies.clock, dependencies.scheduler, [this] { followSnap(); })
{
    m_window->moved = [this] {
        scheduleSettle();
    };
    m_window->leftMouseUp = [this] {
        mouseUp();
    };
}

NotchPanelController::~NotchPanelController()
{
    // Both callbacks hold `this`: emptied first, so that nothing the window reports while the
    // members are destroyed reaches the controller.
    m_window->moved = nullptr;
    m_window->leftMouseUp = nullptr;
}

QSize NotchPanelController::panelSize() const
{
    // The offer adds its height to either layout: 390 by 216 becomes 390 by 260, and 300 by 104
    // becomes 300 by 148.
    QSize size = m_settings.overlayCompact() ? compactSize : fullSize;
    if (m_model.showSwitchMic())
        size.rheight() += offerHeight;
    return size;
}

void NotchPanelController::show()
{
    const std::optional<ScreenGeometry> screen = mainScreen(m_screens, m_windows);
    if (!screen)
        return;
    // Outdates the hides asked for so far. Without a screen the return above comes first, and a
    // pending hide still acts.
    ++m_showGeneration;
    const QSize size = panelSize();
    const QPoint origin = rounded(m_settings.overlayAnchor().origin(size, *screen));
    m_window->setFrame(QRect(origin, size));
    m_model.setRevealStart(m_clock.now());
    m_model.setIsShowing(true);
    m_window->orderFront(m_compositor.isRunning());
}

void NotchPanelController::hide(Scheduler::Duration delay)
{
    // Taken when the hide is asked for, not when the delay ends, so that a show() in between makes
    // the two differ.
    const quint64 generation = m_showGeneration;
    schedule(delay, [this, generation] {
        if (generation != m_showGeneration)
            return;
        m_model.setRevealStart(m_clock.now());
        m_model.setIsShowing(false);
        // The generation is compared again at the end, since a show() may also come while the
        // withdrawal runs.
        schedule(withdrawal, [this, generation] {
            if (generation == m_showGeneration && !m_model.isShowing())
                m_window->orderOut();
        });
    });
}

void NotchPanelController::scheduleSettle()
{
    // Replacing the task drops the one before, so the 120 ms count from the latest move.
    m_settleWork = m_scheduler.singleShot(settleCheck, [this] {
        // The drag goes on while the button is down.
        if (m_pointer.isLeftButtonPressed())
            scheduleSettle();
        else
            settleOntoNearestAnchor();
    });
}

void NotchPanelController::mouseUp()
{
    log(u"SETTLE mouseUp on panel"_s);
    settleOntoNearestAnchor();
}

void NotchPanelController::settleOntoNearestAnchor()
{
    const bool visible = m_window->isVisible();
    if (m_isSettling || !visible) {
        log(u"SETTLE skipped isSettling=%1 visible=%2"_s.arg(ProbeText::boolean(m_isSettling),
                                                             ProbeText::boolean(visible)));
        return;
    }
    const QRect frame = m_window->frame();
    const std::optional<ScreenGeometry> screen = screenHolding(frame);
    if (!screen)
        return;
    const QPoint from = frame.topLeft();
    const OverlayAnchor anchor = OverlayAnchor::nearest(from, frame.size(), *screen);
    log(u"SETTLE from=%1 -> %2"_s.arg(ProbeText::point(from), anchor.rawValue()));
    // Saved even when the window is already there.
    m_settings.setOverlayAnchor(anchor);

    const QPoint target = rounded(anchor.origin(frame.size(), *screen));
    if (target == from)
        return;
    // Both points must match: a settle from elsewhere, or towards another target, still goes
    // ahead.
    if (m_missedSnap == std::pair(from, target))
        return;
    m_isSettling = true;
    m_snapTarget = target;
    // The start value is set before m_snapping, so a callback it causes returns early in
    // followSnap() and does not count as a landing.
    m_snap.setValue(QRectF(frame));
    m_snapping = true;
    m_snap.animateTo(QRectF(QRect(target, frame.size())), EaseOut {snapSeconds});
}

void NotchPanelController::followSnap()
{
    if (!m_snapping)
        return;
    const QRectF shown = m_snap.value();
    m_window->setFrame(QRect(rounded(shown.topLeft()), shown.size().toSize()));
    if (m_snap.isMoving())
        return;
    m_snapping = false;
    // Read back from the window, which may have ended up somewhere other than where it was sent.
    const QPoint landed = m_window->frame().topLeft();
    log(u"SETTLE landed at %1 (wanted %2)"_s.arg(ProbeText::point(landed), ProbeText::point(m_snapTarget)));
    if (landed != m_snapTarget)
        m_missedSnap = std::pair(landed, m_snapTarget);
    else
        m_missedSnap.reset();
    // The last step's move starts a settle check 120 ms long, which ends within these 300 ms and
    // is skipped instead of starting a new snap.
    schedule(settlingAfterSnap, [this] { m_isSettling = false; });
}

void NotchPanelController::log(const QString& line)
{
    if (m_probe.isEnabled())
        m_probeLog.append(line);
}

std::optional<ScreenGeometry> NotchPanelController::screenHolding(const QRect& frame) const
{
    // The screen with the largest part of the window.
    const QList<ScreenGeometry> screens = m_screens.screens();
    const ScreenGeometry* best = nullptr;
    qint64 bestArea = 0;
    for (const ScreenGeometry& screen : screens) {
        const QRect common = screen.frame.intersected(frame);
        // A window 390 by 216 with 100 columns on one screen and 290 on the next gives 21600
        // against 62640, so the second wins. A screen it does not touch never beats the initial 0,
        // and on a tie the earlier one stays.
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    if (best)
        return *best;
    return mainScreen(m_screens, m_windows);
}

void NotchPanelController::schedule(Scheduler::Duration delay, Scheduler::Callback callback)
{
    // Finished tasks are swept out at the next request, so the list does not grow with every hide
    // and snap.
    std::erase_if(m_pending, [](const auto& task) { return !task->isActive(); });
    m_pending.push_back(m_scheduler.singleShot(delay, std::move(callback)));
}
