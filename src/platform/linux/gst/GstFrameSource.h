#pragma once

#include "platform/FrameSource.h"

#include <atomic>

typedef struct _GstElement GstElement;

// The X screen captured by GStreamer's ximagesrc (shared memory where the server
// has it), in a pipeline of its own: a capture that fails never takes the movie
// writer with it. Frames come on GStreamer's streaming thread; at most two wait
// there, older ones are dropped.
class GstFrameSource : public FrameSource
{
public:
    GstFrameSource();
    ~GstFrameSource() override;
    GstFrameSource(const GstFrameSource&) = delete;
    GstFrameSource& operator=(const GstFrameSource&) = delete;

    std::optional<QRect> displayArea() override;
    bool start(QRect area, FrameHandler onFrame, FailureHandler onFailure) override;
    void stop() override;

private:
    struct Callbacks;

    GstElement* m_pipeline = nullptr;
    Callbacks* m_callbacks = nullptr;
};
