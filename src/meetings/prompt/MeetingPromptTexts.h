#pragma once

#include <QStringView>

// The prompt card's own texts.
namespace MeetingPromptTexts {

inline constexpr QStringView brand = u"TAMSO ROREV";
// The primary button's label while no prompt has been shown.
inline constexpr QStringView defaultPrimary = u"OK";

} // namespace MeetingPromptTexts
