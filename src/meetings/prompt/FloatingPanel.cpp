/*
 * Positions a card's window and keeps it in step with the model's reveal state. present() places
 * the window before bringing it forward, while dismiss() changes the model at once and leaves the
 * window up until a delayed task removes it.
 */
#include "meetings/prompt/FloatingPanel.h"

#include "meetings/prompt/FloatingPanelModel.h"
#include "overlay/MainScreen.h"
#include "overlay/PanelWindow.h"
#include "platform/Clock.h"
#include "platform/CompositingManager.h"

#include <QPointer>

#include <cmath>

FloatingPanel::FloatingPanel(Dependencies dependencies)
    : m_window(std::move(dependencies.window))
    , m_size(std::move(dependencies.size))
    , m_context(dependencies.context)
{
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::place(Placement placement)
{
    // Starts from the current position with a fresh size, so without a screen only the size
    // changes.
    QRect frame(m_window->frame().topLeft(), m_size());
    if (const std::optional<ScreenGeometry> screen = mainScreen(m_context.screens, m_context.windows)) {
        const QRect free = screen->visibleFrame;
        // In 64 bits: a screen's numbers come from the display server.
        const qint64 top = qint64(free.y()) + topMargin;
        // With a free area 1920 wide from x = 0 and a card 300 wide, the corner gives 1606 and the
        // centre 810.
        const qint64 left = placement == Placement::TopRight
                                ? qint64(free.x()) + free.width() - frame.width() - rightMargin
                                : std::llround(free.x() + free.width() / 2.0 - frame.width() / 2.0);
        // Held to half the int range, so that adding the card's width or height to the position
        // does not overflow.
        frame.moveTopLeft(QPoint(int(std::clamp<qint64>(left, INT_MIN / 2, INT_MAX / 2)),
                                 int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2))));
    }
    m_window->setFrame(frame);
}

void FloatingPanel::present(FloatingPanelModel& model, Placement placement)
{
    place(placement);
    model.setRevealStart(m_context.clock.now());
    model.setIsShowing(true);
    m_window->orderFront(m_context.compositor.isRunning());
}

void FloatingPanel::dismiss(FloatingPanelModel& model)
{
    // A repeated dismiss must not restart the hide or postpone the window's removal.
    if (!model.isShowing())
        return;
    model.setRevealStart(m_context.clock.now());
    model.setIsShowing(false);
    // A present in between keeps the window; the latest hide decides when it goes.
    m_orderOut = m_context.scheduler.singleShot(orderOutDelay, [this, shown = QPointer(&model)] {
        // The model may be destroyed during the delay; the QPointer is then null and the window is
        // left as it is.
        if (shown && !shown->isShowing())
            m_window->orderOut();
    });
}
