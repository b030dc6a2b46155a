#pragma once

#include <QStringView>

#include <array>

// The dictation controller's own texts, exactly as the user sees them.
namespace DictationTexts {

// The recording panel's title beside the product mark.
inline constexpr QStringView dictationTitle = u"Rorev";
// While system audio or separated speakers are recorded.
inline constexpr QStringView meetingTitle = u"Meeting";

// A stop that heard nothing.
inline constexpr QStringView noAudio = u"No audio";
// Before the reason of a failed insertion; the text is on the clipboard.
inline constexpr QStringView copiedPrefix = u"Copied — ";

// A failure whose lower-cased message contains one of these offers to switch
// to another microphone.
inline constexpr std::array<QStringView, 3> microphoneSwitchWords {u"no audio", u"microphone", u"switch mic"};

} // namespace DictationTexts
