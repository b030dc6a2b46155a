#pragma once

#include <QString>

class AppPaths;

// The caret probe's diagnostic log, "caret-probe.log" in the app's logs folder.
class ProbeLog
{
public:
    explicit ProbeLog(QString filePath);
    // The log's place under `paths`: <logs>/Tamso Rorev/caret-probe.log.
    static QString pathIn(const AppPaths& paths);

    const QString& filePath() const { return m_filePath; }

    // Appends `line` and a line feed (UTF-8), creating the file (0600) and its folder
    // (0700) when missing. A diagnostic aid: every failure is ignored.
    void append(const QString& line);

private:
    QString m_filePath;
};
