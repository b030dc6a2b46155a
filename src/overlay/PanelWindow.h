#pragma once

#include <QRect>

#include <functional>

// The floating window that carries the recording panel, as its controller
// moves, shows and withdraws it. Desktop coordinates, y downwards.
class PanelWindow
{
public:
    virtual ~PanelWindow() = default;

    virtual QRect frame() const = 0;
    // Moves and sizes it; a change of position reports `moved`.
    virtual void setFrame(const QRect& frame) = 0;
    virtual bool isVisible() const = 0;
    // Puts it on screen above every other window without taking the focus.
    // Without compositing it cannot be see-through, so only what is drawn
    // may show.
    virtual void orderFront(bool compositing) = 0;
    virtual void orderOut() = 0;

    // Every change of position, by a drag or by setFrame().
    std::function<void()> moved;
    // The left button came up over the window, also over one of its buttons.
    std::function<void()> leftMouseUp;
};
