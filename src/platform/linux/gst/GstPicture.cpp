/*
 * Keeps the sample reference it is given until destruction, then releases it.
 */
#include "platform/linux/gst/GstPicture.h"

#include <gst/gst.h>

GstPicture::GstPicture(GstSample* sample)
    : m_sample(sample)
{
}

GstPicture::~GstPicture()
{
    gst_sample_unref(m_sample);
}
