#pragma once

#include <QStringView>

// The headings of a meeting's plain-text notes.
namespace MeetingRecordTexts {

inline constexpr QStringView summary = u"Summary";
inline constexpr QStringView actions = u"Actions";
inline constexpr QStringView objections = u"Objections";
inline constexpr QStringView suggestions = u"Suggestions";
inline constexpr QStringView talkRatio = u"Talk ratio";
inline constexpr QStringView transcript = u"Transcript";

} // namespace MeetingRecordTexts
