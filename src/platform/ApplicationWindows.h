#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One running application that the desktop can name by a bundle identifier,
// and its process.
struct ApplicationProcess
{
    QString bundleID;
    qint32 processId = 0;
    // The process has ended (or only waits to be reaped) since it was listed.
    bool isTerminated = false;

    friend bool operator==(const ApplicationProcess&, const ApplicationProcess&) = default;
};

// The other applications that run and the titles of their windows, read
// afresh on every call. Only applications the backend can name by a bundle
// identifier are listed; titles are those of the listed applications'
// windows. Titles come from other processes: a backend bounds their length
// and takes out control characters. Lives on the main thread.
class ApplicationWindows
{
public:
    virtual ~ApplicationWindows() = default;

    // In launch order: the application whose window appeared first comes
    // first, then those without a window by process start.
    virtual QList<ApplicationProcess> runningApplications() = 0;
    // What the window server shows now: for each process, the non-empty
    // titles of its visible windows (mapped, not minimised), front to back.
    // The processes are those the last runningApplications() listed.
    virtual QHash<qint32, QStringList> windowServerTitles() = 0;
    // All the non-empty titles of one process's windows, minimised ones
    // included, in the order the windows appeared.
    virtual QStringList accessibilityTitles(qint32 processId) = 0;
};
