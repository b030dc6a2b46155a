#pragma once

#include <QString>

// Where the app keeps its files. The other platform's folders map onto the XDG
// ones: Application Support → $XDG_DATA_HOME, Library/Logs → $XDG_STATE_HOME,
// Movies → the XDG videos folder; settings live under $XDG_CONFIG_HOME.
// Tests build one rooted in a temporary folder.
class AppPaths
{
public:
    AppPaths(QString dataHome, QString stateHome, QString configHome, QString videos);

    // Reads the XDG variables (with their documented fallbacks under $HOME) and
    // the user's videos folder.
    static AppPaths fromEnvironment();
    // Every base folder below `root` (root/data, root/state, root/config, root/videos).
    static AppPaths underRoot(const QString& root);

    const QString& applicationSupport() const { return m_dataHome; }
    const QString& logs() const { return m_stateHome; }
    const QString& configHome() const { return m_configHome; }
    const QString& movies() const { return m_videos; }

    // The app's own folder for settings: $XDG_CONFIG_HOME/tamso-rorev.
    QString configFolder() const;
    // The typed user-defaults file inside configFolder().
    QString defaultsFile() const;

private:
    QString m_dataHome;
    QString m_stateHome;
    QString m_configHome;
    QString m_videos;
};
