#pragma once

#include <QString>

// Starts an installed application the way the desktop's launcher does: from its
// desktop entry ("<id>.desktop" in the XDG data folders), through GIO.
class GioAppLauncher
{
public:
    GioAppLauncher() = delete;

    // False when there is no such entry or its program could not be started.
    static bool launch(const QString& desktopEntryId);
};
