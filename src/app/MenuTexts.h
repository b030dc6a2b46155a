#pragma once

#include <QStringView>

// The tray menu's titles, as the user sees them.
namespace MenuTexts {

inline constexpr QStringView startDictation = u"Start Rorev";
inline constexpr QStringView stopDictation = u"Stop Rorev";
inline constexpr QStringView cancelDictation = u"Cancel";
inline constexpr QStringView recordMeeting = u"Record meeting";
inline constexpr QStringView stopMeeting = u"Stop meeting and review";
inline constexpr QStringView meetings = u"Meetings";
inline constexpr QStringView history = u"History";
inline constexpr QStringView settings = u"Settings";
inline constexpr QStringView setupGuide = u"Setup guide";
inline constexpr QStringView checkForUpdates = u"Check for updates\u2026";
inline constexpr QStringView quit = u"Quit Tamso Rorev";

// The icons beside some items, by the names of the other platform's symbols.
inline constexpr QStringView meetingsSymbol = u"person.2";
inline constexpr QStringView historySymbol = u"clock.arrow.circlepath";
inline constexpr QStringView settingsSymbol = u"gearshape";
inline constexpr QStringView setupGuideSymbol = u"sparkles.rectangle.stack";

} // namespace MenuTexts
