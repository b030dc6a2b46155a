#pragma once

#include <QImage>
#include <QString>

// The textures among the app's resources, in their "Textures" folder.
class TamsoAsset
{
public:
    TamsoAsset() = delete;

    // "<folder>/Textures/<name>.<ext>" as an image; null when there is no such
    // file or it is not an image.
    static QImage image(const QString& name, const QString& ext);

    // The resource folder looked in: AppResources::folder() unless replaced
    // (tests point it at a temporary folder).
    static QString folder();
    static void setFolder(const QString& folder);
};
