#pragma once

#include "overlay/DictationOverlayView.h"
#include "overlay/PanelWindow.h"

#include <QWidget>

// The recording panel's window on X11: override-redirect, so no window
// manager places, decorates, focuses or stacks it; it shows on every desktop
// and above full-screen windows, and never takes the keyboard focus, so the
// words keep landing in the field the user was in, even after a click here.
// It hosts the card, which moves the window when its background is dragged.
class RecordingPanelWindow final : public QWidget, public PanelWindow
{
    Q_OBJECT

public:
    explicit RecordingPanelWindow(DictationOverlayView::Dependencies dependencies);
    ~RecordingPanelWindow() override;

    DictationOverlayView& view() { return *m_view; }

    QRect frame() const override;
    void setFrame(const QRect& frame) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront(bool compositing) override;
    void orderOut() override;

protected:
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followDrawnRegion();

    DictationOverlayView* m_view;
    bool m_compositing = true;
};
