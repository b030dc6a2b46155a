#pragma once

#include <QStringView>

// The pickers' own texts, exactly as the user sees them.
namespace PickerTexts {

inline constexpr QStringView automaticDetection = u"Automatic detection";
// A fixed text: the number is not counted from the table.
inline constexpr QStringView searchLanguages = u"Search 60 languages";

inline constexpr QStringView topLeft = u"Top left";
inline constexpr QStringView topCenter = u"Top centre";
inline constexpr QStringView topRight = u"Top right";
inline constexpr QStringView bottomLeft = u"Bottom left";
inline constexpr QStringView bottomCenter = u"Bottom centre";
inline constexpr QStringView bottomRight = u"Bottom right";

} // namespace PickerTexts
