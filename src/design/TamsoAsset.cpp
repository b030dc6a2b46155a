/*
 * Loads texture images from a resource folder that can be swapped at run time.
 */
#include "design/TamsoAsset.h"

#include "platform/AppResources.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString>& replacedFolder()
{
    static std::optional<QString> folder;
    return folder;
}

} // namespace

QImage TamsoAsset::image(const QString& name, const QString& ext)
{
    const QString root = folder();
    // Without this check the path would start at the file system's root.
    if (root.isEmpty())
        return {};
    return QImage(root + u"/Textures/"_s + name + u'.' + ext);
}

QString TamsoAsset::folder()
{
    return replacedFolder().value_or(AppResources::folder());
}

void TamsoAsset::setFolder(const QString& folder)
{
    // An empty string also counts as a replacement: images then come back null instead of from the
    // default folder.
    replacedFolder() = folder;
}
