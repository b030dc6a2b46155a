#include "platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The XDG base-directory rules: a variable that is unset, empty or relative is
// ignored in favour of the default below $HOME.
QString xdgHome(const char* variable, const QString& belowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + u'/' + belowHome;
}

} // namespace

AppPaths::AppPaths(QString dataHome, QString stateHome, QString configHome, QString videos)
    : m_dataHome(std::move(dataHome))
    , m_stateHome(std::move(stateHome))
    , m_configHome(std::move(configHome))
    , m_videos(std::move(videos))
{
}

AppPaths AppPaths::fromEnvironment()
{
    // Qt reads user-dirs.dirs for the videos folder and falls back to ~/Videos itself;
    // the second fallback only covers a Qt that gives up entirely.
    QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (videos.isEmpty())
        videos = QDir::homePath() + u"/Videos"_s;
    return AppPaths(xdgHome("XDG_DATA_HOME", u".local/share"_s), xdgHome("XDG_STATE_HOME", u".local/state"_s),
                    xdgHome("XDG_CONFIG_HOME", u".config"_s), videos);
}

AppPaths AppPaths::underRoot(const QString& root)
{
    return AppPaths(root + u"/data"_s, root + u"/state"_s, root + u"/config"_s, root + u"/videos"_s);
}

QString AppPaths::configFolder() const
{
    return m_configHome + u"/tamso-rorev"_s;
}

QString AppPaths::defaultsFile() const
{
    return configFolder() + u"/defaults.json"_s;
}
