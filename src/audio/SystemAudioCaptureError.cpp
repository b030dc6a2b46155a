/*
 * Maps each kind to the text that the constructor passes to the base class.
 */
#include "audio/SystemAudioCaptureError.h"

#include "core/LinuxDesktopTexts.h"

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
        return LinuxDesktopTexts::systemAudioUnavailable.onLinux.toString();
    }
    // Reached only by a value outside the enum, which gets a null string.
    return {};
}
