#pragma once

#include "overlay/DictationOverlayView.h"
#include "overlay/FloatingWindow.h"

// The recording panel's window: a floating card's window, so words keep landing
// in the field the user was in, even after a click here. It hosts the card,
// which moves the window when its background is dragged.
class RecordingPanelWindow final : public FloatingWindow
{
    Q_OBJECT

public:
    explicit RecordingPanelWindow(DictationOverlayView::Dependencies dependencies);
    ~RecordingPanelWindow() override;

    DictationOverlayView& view() { return *m_view; }

protected:
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setViewCompositing(bool compositing) override;
    QRegion viewDrawnRegion() const override;

private:
    DictationOverlayView* m_view;
};
