#pragma once

#include "overlay/PanelWindow.h"

#include <QWidget>

class QRegion;

// The window of a floating card on X11: override-redirect, so no window manager
// places, decorates, focuses or stacks it; on every desktop and above full-screen
// windows; never taking the keyboard focus, so words keep landing in the field
// the user was in. It hosts one view that paints the whole card.
class FloatingWindow : public QWidget, public PanelWindow
{
    Q_OBJECT

public:
    ~FloatingWindow() override;

    QRect frame() const override;
    void setFrame(const QRect& frame) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront(bool compositing) override;
    void orderOut() override;

protected:
    // `extraFlags` adds to the floating flags (e.g. letting clicks pass through).
    explicit FloatingWindow(Qt::WindowFlags extraFlags = {});

    // Fills the window with `view`.
    void host(QWidget* view);
    // Without a compositor the see-through parts would be black: the window
    // shows only what the view draws. Call it whenever that changes.
    void followDrawnRegion();

    virtual void setViewCompositing(bool compositing) = 0;
    virtual QRegion viewDrawnRegion() const = 0;

private:
    bool m_compositing = true;
};
