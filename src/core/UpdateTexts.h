#pragma once

#include <QStringView>

// The update check's lines in the settings window, exactly as the user sees them.
namespace UpdateTexts {

// %1: the latest published version.
inline constexpr QStringView newerThanPublished = u"Ahead of the published %1 - nothing to install.";
// %1: the version found.
inline constexpr QStringView available = u"Update %1 is ready to install.";
// Before any check: LinuxDesktopTexts::updatesFromTheMenu, or updatesByPackageManager
// for a build without an update feed.
inline constexpr QStringView checking = u"Looking for a newer version…";
inline constexpr QStringView upToDate = u"You are on the latest version.";
inline constexpr QStringView failed = u"The update server did not answer. Try again in a moment.";

} // namespace UpdateTexts
