#pragma once

#include "overlay/PanelWindow.h"

#include <QList>

#include <optional>

// The recording panel's window without a display: it keeps its frame and
// whether it is on screen, and the test drags it and lets the button go.
class FakePanelWindow final : public PanelWindow
{
public:
    QRect frame() const override { return m_frame; }
    void setFrame(const QRect& requested) override
    {
        QRect frame = requested;
        // As a desktop that keeps windows off a strip of the screen.
        if (leftLimit && frame.left() < *leftLimit)
            frame.moveLeft(*leftLimit);
        const bool movedNow = frame.topLeft() != m_frame.topLeft();
        m_frame = frame;
        ++frameChanges;
        if (movedNow && moved)
            moved();
    }
    bool isVisible() const override { return m_visible; }
    void orderFront(bool compositing) override
    {
        m_visible = true;
        frontOrders.append(compositing);
    }
    void orderOut() override
    {
        m_visible = false;
        ++outOrders;
    }

    // The user drags the window there.
    void dragTo(QPoint origin) { setFrame(QRect(origin, m_frame.size())); }
    void releaseLeftButton()
    {
        if (leftMouseUp)
            leftMouseUp();
    }

    // No window may sit left of this.
    std::optional<int> leftLimit;
    // Whether a compositor ran, at each orderFront().
    QList<bool> frontOrders;
    int outOrders = 0;
    int frameChanges = 0;

private:
    QRect m_frame;
    bool m_visible = false;
};
