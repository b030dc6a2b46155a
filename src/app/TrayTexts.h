#pragma once

#include <QStringView>

// What the app tells the user through tray messages, as the user reads them.
namespace TrayTexts {

// The title of every tray message.
inline constexpr QStringView title = u"Tamso Rorev";

// Alt+Space was refused at the first start and Ctrl+Alt+Space taken instead.
inline constexpr QStringView shortcutFallback =
    u"Alt+Space is taken by the desktop, so Tamso Rorev starts and stops dictation with Ctrl+Alt+Space.";

// The settings file is kept as it is until a setting changes. %1 is its path, %2
// where it will be moved then.
inline constexpr QStringView settingsUnreadable =
    u"The settings file %1 could not be read. Tamso Rorev uses its default settings for now; when you change a "
    u"setting, the file is kept as %2 and a new one is started.";

} // namespace TrayTexts
