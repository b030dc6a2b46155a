#pragma once

#include "platform/TamsoError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

class FileWriteError : public TamsoError
{
public:
    using TamsoError::TamsoError;
};

// Every file the app keeps is written whole through here: a temporary file
// created 0600 beside the target (its folder created or tightened to 0700),
// written, fsynced, renamed over the target, then the folder fsynced. When any
// step fails the previous file is untouched and FileWriteError is thrown.
// Temporary files that writes cut short left in the folder ("<name>.tmp-XXXXXX")
// are removed by the next write there once they are an hour old.
namespace AtomicFile {

void write(const QString& path, const QByteArray& contents);
// The parts one after the other, as one file: a large file made of pieces
// need not be joined in memory first.
void write(const QString& path, const QList<QByteArrayView>& parts);

// Creates the folder and its missing parents owner-only (0700), as write()
// does; a folder that exists keeps its permissions. False when one cannot be made.
bool makeFolders(const QString& folder);

// A file that exists but cannot be read or decoded is kept for the user rather
// than overwritten: it is renamed to "<name>.unreadable-<time>" (with a counter
// when that name is taken). Returns the new path, or an empty string when the
// file does not exist or the rename failed.
QString renameAside(const QString& path, const QDateTime& now);
// The name renameAside() gives at `now` when no earlier copy has it.
QString asidePath(const QString& path, const QDateTime& now);

} // namespace AtomicFile
