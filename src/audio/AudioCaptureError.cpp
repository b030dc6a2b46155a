/*
 * Gives each kind of capture failure its fixed text, which the constructor hands to the base class
 * while keeping the kind for comparison.
 */
#include "audio/AudioCaptureError.h"

using namespace Qt::StringLiterals;

AudioCaptureError::AudioCaptureError(Kind kind)
    : TamsoError(descriptionOf(kind))
    , m_kind(kind)
{
}

QString AudioCaptureError::descriptionOf(Kind kind)
{
    switch (kind) {
    case MicrophoneDenied:
        return u"Microphone access is required for dictation."_s;
    case FormatUnavailable:
        return u"The microphone audio format could not be converted."_s;
    case SelectedMicrophoneUnavailable:
        return u"The selected microphone is unavailable. Switch mic."_s;
    }
    // Only a value outside the enumerators gets here.
    return {};
}
