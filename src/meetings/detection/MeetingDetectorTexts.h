#pragma once

#include "core/LinuxDesktopTexts.h"

#include <QStringView>

// The detector's prompts, exactly as the user sees them.
namespace MeetingDetectorTexts {

// %1: the meeting application's or service's name.
inline constexpr QStringView callOfferTitle = u"A call started in %1";
inline constexpr QStringView callOfferDetail = LinuxDesktopTexts::callOfferDetail.onLinux;
inline constexpr QStringView record = u"Record meeting";
inline constexpr QStringView notNow = u"Not now";
// %1: the start in the user's short time format; %2: the service's name.
inline constexpr QStringView calendarOfferDetail = LinuxDesktopTexts::calendarOfferDetail.onLinux;
inline constexpr QStringView skip = u"Skip";

inline constexpr QStringView questionTitle = u"Is the meeting over?";
// %1: why the question comes.
inline constexpr QStringView questionDetail = u"%1 Stop now and the notes are ready in a moment.";
inline constexpr QStringView stopAndReview = u"Stop and review";
inline constexpr QStringView keepRecording = u"Keep recording";
inline constexpr QStringView appClosed = u"The meeting app has closed.";
inline constexpr QStringView windowClosed = u"The call window has closed.";
inline constexpr QStringView silence = u"Nothing has been said for a few minutes.";

// What a recording is started with: its title and its source.
// %1: the meeting application's or service's name.
inline constexpr QStringView callRecordingTitle = u"%1 meeting";
inline constexpr QStringView callSource = u"detected:%1";
inline constexpr QStringView calendarSource = u"calendar:mac";

} // namespace MeetingDetectorTexts
