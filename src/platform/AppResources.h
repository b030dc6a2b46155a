#pragma once

#include <QString>

// The folder of the app's resources ("Fonts", "Flags", "Sounds"): in the build
// tree beside the executable's folder, or installed under the prefix's share.
class AppResources
{
public:
    AppResources() = delete;

    // The folder for the running executable; empty when there is none.
    static QString folder();
    // The first of "<dir>/../resources" and "<dir>/../share/tamso-rorev" that
    // exists, for an executable in `executableFolder`; empty when neither does.
    static QString folderFor(const QString& executableFolder);
};
