/*
 * Picks one help text by testing the cases in order, so a copy that must move outranks a missing
 * Accessibility grant.
 */
#include "onboarding/PermissionHelp.h"

#include "core/LinuxDesktopTexts.h"

QString permissionHelp(bool installedCopy, bool accessibilityRequested, bool accessibilityGranted)
{
    if (!installedCopy)
        return LinuxDesktopTexts::moveToInstalledCopy.onLinux.toString();
    // A request since granted, (true, true, true), falls through to the general text.
    if (accessibilityRequested && !accessibilityGranted)
        return LinuxDesktopTexts::accessibilityListHelp.onLinux.toString();
    return LinuxDesktopTexts::permissionsHelp.onLinux.toString();
}
