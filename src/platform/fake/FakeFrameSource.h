#pragma once

#include "platform/FrameSource.h"

#include <QList>

#include <mutex>

// A screen a test describes and hands frames from, on the test's own thread as
// if from the capture's.
class FakeFrameSource : public FrameSource
{
public:
    // What displayArea() finds: 1920 × 1080 unless set; nothing means no display.
    void setDisplayArea(std::optional<QRect> area);
    // Whether start() succeeds; it does unless set.
    void setStartSucceeds(bool succeeds);

    // Hands one frame captured at `captureTime` to the recorder, while capturing.
    void deliverFrame(std::chrono::nanoseconds captureTime);
    // The capture stops by itself, as a lost display would make it.
    void fail();

    bool isCapturing() const;
    // The areas start() was asked to capture.
    QList<QRect> startedAreas() const;

    std::optional<QRect> displayArea() override;
    bool start(QRect area, FrameHandler onFrame, FailureHandler onFailure) override;
    void stop() override;

private:
    mutable std::mutex m_mutex;
    std::optional<QRect> m_area = QRect(0, 0, 1920, 1080);
    bool m_startSucceeds = true;
    QList<QRect> m_startedAreas;
    FrameHandler m_onFrame;
    FailureHandler m_onFailure;
};
