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

inline constexpr QStringView startFailedTitle = u"Could not start the meeting recording";
inline constexpr QStringView ok = u"OK";
inline constexpr QStringView reconnecting = u"Reconnecting transcription…";
// Followed by the reason. The hyphen is ASCII.
inline constexpr QStringView transcriptionPaused = u"Transcription paused - ";
// The movie's name: "Meeting " and the start in local time, then " (2)", " (3)"…
// when that name is taken.
inline constexpr QStringView movieNamePrefix = u"Meeting ";
inline constexpr QStringView movieDateFormat = u"yyyy-MM-dd HH.mm";
inline constexpr QStringView movieNumber = u" (%1)";
inline constexpr QStringView movieExtension = u".mp4";
// What the token endpoint is told a meeting's credential is for.
inline constexpr QStringView credentialPurpose = u"meeting";

} // namespace MeetingCaptureTexts
