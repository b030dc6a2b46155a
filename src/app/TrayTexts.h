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

// "Finish setup" on a desktop without a tray, where nothing else would show that
// the app runs: %1 is the shortcut in use, %2 where the menu's actions are.
inline constexpr QStringView setupFinished =
    u"Tamso Rorev keeps running without a window. Press %1 to start and stop dictation. %2";
// The same where no shortcut could be registered. %1 is where the menu's actions are.
inline constexpr QStringView setupFinishedWithoutShortcut =
    u"Tamso Rorev keeps running without a window. No shortcut starts dictation yet: choose one in Settings. %1";
// Where a desktop without a tray offers the tray menu's actions: the desktop
// entry's actions.
inline constexpr QStringView menuInTheLauncher =
    u"This desktop shows no tray icon: dictation, meetings, history, settings and quit are on Tamso Rorev's entry "
    u"in your application launcher (right-click it).";

} // namespace TrayTexts
