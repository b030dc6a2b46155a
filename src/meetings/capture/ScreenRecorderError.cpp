#include "meetings/capture/ScreenRecorderError.h"

#include "core/LinuxDesktopTexts.h"

using namespace Qt::StringLiterals;

namespace {

struct Text
{
    ScreenRecorderError::Kind kind;
    QStringView description;
};

// On X11 no one has to allow a recording: only a display without the shared
// memory or image reads the capture needs ends up as Unavailable, so that text
// says what to check here.
constexpr Text texts[] = {
    {ScreenRecorderError::NoDisplay, u"No display is available to record."},
    {ScreenRecorderError::WriterFailed, u"The recording file could not be created."},
    {ScreenRecorderError::Unavailable, LinuxDesktopTexts::screenRecordingUnavailable.onLinux},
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
            return text.description.toString();
        }
    }
    return {};
}
