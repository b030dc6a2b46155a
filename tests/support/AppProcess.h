#pragma once

// The application started as a process of its own, for tests that meet it the
// way a user does. The test defines TAMSO_APP_EXECUTABLE (see tests/app).

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// Starts `app` with its settings, data and state under `home` (home/config,
// home/data, home/state), its output on the test's own.
inline void startApp(QProcess& app, const QString& home, const QStringList& arguments = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QDir(home).filePath(QStringLiteral("state")));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(TAMSO_APP_EXECUTABLE), arguments);
}
