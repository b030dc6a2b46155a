#include "audio/SystemAudioCaptureError.h"

using namespace Qt::StringLiterals;

SystemAudioCaptureError::SystemAudioCaptureError(Kind kind)
    : TamsoError(descriptionOf(kind))
    , m_kind(kind)
{
}

QString SystemAudioCaptureError::descriptionOf(Kind kind)
{
    switch (kind) {
    case NoDisplay:
        return u"No display is available for system audio capture."_s;
    case Unavailable:
        return u"System audio could not start. Allow Screen & System Audio Recording, then try again."_s;
    }
    return {};
}
