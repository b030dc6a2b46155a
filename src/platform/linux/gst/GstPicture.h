#pragma once

#include "platform/FrameSource.h"

typedef struct _GstSample GstSample;

// A captured frame as the capture pipeline delivered it: its buffer and caps,
// shared with the writer without copying the pixels.
class GstPicture : public CapturedPicture
{
public:
    // Takes over one reference to `sample`.
    explicit GstPicture(GstSample* sample);
    ~GstPicture() override;
    GstPicture(const GstPicture&) = delete;
    GstPicture& operator=(const GstPicture&) = delete;

    GstSample* sample() const { return m_sample; }

private:
    GstSample* m_sample;
};
