#pragma once

#include <QStringView>

// The meeting recorder's and the recording badge's own texts.
namespace MeetingCaptureTexts {

// A recording's title when it was given none.
inline constexpr QStringView defaultTitle = u"Meeting";
inline constexpr QStringView starting = u"Starting…";
inline constexpr QStringView saving = u"Saving…";
// Followed by the recording's title.
inline constexpr QStringView recording = u"Recording ";
inline constexpr QStringView screen = u"· SCREEN";
inline constexpr QStringView stop = u"Stop";

} // namespace MeetingCaptureTexts
