#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

// What reading one of the app's own files found.
struct RegularFileReading
{
    enum class Status {
        // Nothing at the path.
        Missing,
        // Something is there but gives no contents: no permission, not a
        // regular file (a folder, FIFO, socket or device), larger than allowed,
        // or a read error.
        Unreadable,
        Read,
    };

    Status status = Status::Missing;
    QByteArray contents;
    // What is at the path, as the open file (or the path, when it could not be
    // opened) reported it; none when missing.
    std::optional<struct stat> info;
};

// Reads the app's files without trusting what lies at their paths: opened
// without blocking, so a FIFO or device there is unreadable instead of a
// hang; checked to be a regular file; read by the size it reports rather than
// by the cap, so memory follows the file. A file found larger than
// `maximumSize`, or growing past it while read, is unreadable.
namespace RegularFile {

RegularFileReading read(const QString& path, qint64 maximumSize);

} // namespace RegularFile
