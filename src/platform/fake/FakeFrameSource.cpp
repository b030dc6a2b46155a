/*
 * Keeps the handlers given to start() and calls them when the test delivers a frame or a failure;
 * stop() and fail() both drop them. One mutex guards all the state, so the test and the recorder
 * may use different threads. It is not recursive and is held during the handlers, so a handler
 * must not call back into this object.
 */
#include "platform/fake/FakeFrameSource.h"

void FakeFrameSource::setDisplayArea(std::optional<QRect> area)
{
    const std::lock_guard lock(m_mutex);
    m_area = area;
}

void FakeFrameSource::setStartSucceeds(bool succeeds)
{
    const std::lock_guard lock(m_mutex);
    m_startSucceeds = succeeds;
}

void FakeFrameSource::deliverFrame(std::chrono::nanoseconds captureTime)
{
    // Held while the handler runs, so a stop() that returned is never followed by a frame.
    const std::lock_guard lock(m_mutex);
    if (m_onFrame) {
        m_onFrame(CapturedFrame {nullptr, captureTime});
    }
}

void FakeFrameSource::fail()
{
    const std::lock_guard lock(m_mutex);
    if (m_onFailure) {
        m_onFailure();
    }
    // With the handlers gone, isCapturing() turns false and later frames reach nobody.
    m_onFrame = nullptr;
    m_onFailure = nullptr;
}

bool FakeFrameSource::isCapturing() const
{
    const std::lock_guard lock(m_mutex);
    return bool(m_onFrame);
}

QList<QRect> FakeFrameSource::startedAreas() const
{
    const std::lock_guard lock(m_mutex);
    return m_startedAreas;
}

std::optional<QRect> FakeFrameSource::displayArea()
{
    const std::lock_guard lock(m_mutex);
    return m_area;
}

bool FakeFrameSource::start(QRect area, FrameHandler onFrame, FailureHandler onFailure)
{
    const std::lock_guard lock(m_mutex);
    // Logged before the outcome is decided, so refused starts appear in startedAreas() too.
    m_startedAreas.append(area);
    if (!m_startSucceeds) {
        return false;
    }
    m_onFrame = std::move(onFrame);
    m_onFailure = std::move(onFailure);
    return true;
}

void FakeFrameSource::stop()
{
    const std::lock_guard lock(m_mutex);
    m_onFrame = nullptr;
    m_onFailure = nullptr;
}
