/*
 * Hands the description to the base error and keeps the kind.
 */
#include "platform/AudioCaptureBackend.h"

AudioRecordingError::AudioRecordingError(Kind kind, QString description)
    : TamsoError(std::move(description))
    , m_kind(kind)
{
}
