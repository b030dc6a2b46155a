#pragma once

#include <QObject>

class QProcess;
class QUrl;

// Hands a URL to the desktop's default application with "xdg-open", as the
// user's double click would. Each run is a child of the launcher and goes
// once it ends, or when it could not start.
class XdgOpenLauncher
{
public:
    // Starts xdg-open for `url`, fully encoded: a file whose name starts with
    // "-" never reads as an option. Null for an invalid URL. Never waits.
    QProcess* start(const QUrl& url);

private:
    QObject m_runs;
};
