#pragma once

#include "platform/SystemSettings.h"

#include <QString>
#include <QStringList>

// The accessibility panels of GNOME's and KDE's settings applications, found
// by their desktop entries in the XDG data folders and started through GIO,
// as the desktop's launcher starts them: never through a shell.
class GioSystemSettings final : public SystemSettings
{
public:
    // GNOME's panel first, then KDE's; the one made for the running desktop wins.
    static const QStringList accessibilityPanels;

    bool hasAccessibilitySettings() const override;
    bool openAccessibilitySettings() override;

    // The desktops this session runs, as $XDG_CURRENT_DESKTOP names them now.
    static QStringList currentDesktops();
};
