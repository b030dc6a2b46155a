#pragma once

#include <QString>

// The bundle identifier that the meeting tables know an application by, from
// one of the names the desktop gives it: its WM_CLASS class or instance, its
// executable's file name, or its Flatpak application id. Case is ignored.
// Empty for an application the tables do not name.
class DesktopApplicationIdentity
{
public:
    DesktopApplicationIdentity() = delete;

    static QString bundleID(const QString& identity);
};
