#include "meetings/ScreenRecorderError.h"

using namespace Qt::StringLiterals;

namespace {

struct Text
{
    ScreenRecorderError::Kind kind;
    QLatin1StringView description;
};

// On X11 no one has to allow a recording: only a display without the shared
// memory or image reads the capture needs ends up as Unavailable. The text
// stays as it is written.
constexpr Text texts[] = {
    {ScreenRecorderError::NoDisplay, "No display is available to record."_L1},
    {ScreenRecorderError::WriterFailed, "The recording file could not be created."_L1},
    {ScreenRecorderError::Unavailable,
     "Screen recording could not start. Allow Screen & System Audio Recording, then try again."_L1},
};

} // namespace

ScreenRecorderError::ScreenRecorderError(Kind kind)
    : TamsoError(descriptionOf(kind))
    , m_kind(kind)
{
}

QString ScreenRecorderError::descriptionOf(Kind kind)
{
    for (const Text& text : texts) {
        if (text.kind == kind) {
            return text.description;
        }
    }
    return {};
}
