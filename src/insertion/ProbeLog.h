#pragma once

#include <QString>

class AppPaths;

// The caret probe's diagnostic log, "caret-probe.log" in the app's logs folder.
// It holds dictated text, so it is the owner's alone from its first byte.
class ProbeLog
{
public:
    explicit ProbeLog(QString filePath);
    // The log's place under `paths`: <logs>/Tamso Rorev/caret-probe.log.
    static QString pathIn(const AppPaths& paths);

    const QString& filePath() const { return m_filePath; }

    // Appends `line` and a line feed (UTF-8). A missing file is created 0600; an
    // existing one is only ever appended to, never truncated, replaced or given
    // another mode; a symbolic link there is not followed, and anything but a
    // regular file there (a FIFO, a device) is not written to, never waited
    // on. On first use the folder is made (with its parents) 0700 when
    // missing. A diagnostic aid: a line that cannot be written is lost, and
    // the answer is false.
    bool append(const QString& line);

private:
    void makeFolder();

    QString m_filePath;
    bool m_folderTried = false;
};
