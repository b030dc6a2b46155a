/*
 * Locates the resources relative to the executable, so the working directory plays no part.
 */
#include "platform/AppResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString AppResources::folder()
{
    return folderFor(QCoreApplication::applicationDirPath());
}

QString AppResources::folderFor(const QString& executableFolder)
{
    const QDir bin(executableFolder);
    for (const QString& candidate : {u"../resources"_s, u"../share/tamso-rorev"_s}) {
        const QFileInfo info(bin.filePath(candidate));
        // A plain file of that name is passed over; the returned path has ".." and symbolic links
        // resolved.
        if (info.isDir())
            return info.canonicalFilePath();
    }
    return {};
}
