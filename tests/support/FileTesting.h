#pragma once

// Small helpers for tests that look at files on a real temporary disk.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// The permission bits of `path`, or mode_t(-1) when it does not exist.
inline mode_t fileMode(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

// The file's bytes, or "<unreadable>" when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

// Writes the app's settings file under `configHome` (what XDG_CONFIG_HOME
// points at), as a user or a script would before the app starts.
inline bool writeAppDefaults(const QString& configHome, const QJsonObject& values)
{
    const QString folder = configHome + QStringLiteral("/tamso-rorev");
    QFile file(folder + QStringLiteral("/defaults.json"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(QJsonDocument(values).toJson()) > 0;
}

// Every entry of `folder` (hidden ones too), sorted by name.
inline QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets the process's umask for the scope's lifetime.
class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~UmaskScope() { ::umask(m_previous); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_previous;
};

// The JSON object a file holds, or an empty one when it cannot be read.
inline QJsonObject jsonFileObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}
