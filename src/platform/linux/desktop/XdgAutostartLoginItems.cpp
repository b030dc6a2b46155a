#include "platform/linux/desktop/XdgAutostartLoginItems.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Desktop entries quote arguments with double quotes and escape ", `, $ and \ inside them.
QString quotedExec(const QString& path)
{
    QString escaped;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            escaped += u'\\';
        }
        escaped += c;
    }
    // A literal % must be doubled, or launchers read it as a field code.
    escaped.replace(u"%"_s, u"%%"_s);
    return u'"' + escaped + u'"';
}

// A user or desktop may switch an entry off without deleting it.
bool switchedOff(const QString& key, const QString& value)
{
    const QString lowered = value.trimmed().toLower();
    return (key == u"Hidden" && lowered == u"true") || (key == u"X-GNOME-Autostart-enabled" && lowered == u"false");
}

} // namespace

XdgAutostartLoginItems::XdgAutostartLoginItems(const QString& configHome, QString executable)
    : m_entryPath(configHome + u"/autostart/com.tamso.rorev.desktop"_s)
    , m_executable(std::move(executable))
{
}

bool XdgAutostartLoginItems::isEnabled() const
{
    // An entry is a few lines; anything else at its path (a FIFO, a folder, a
    // huge file) is no entry of ours.
    const RegularFileReading file = RegularFile::read(m_entryPath, maximumEntrySize);
    if (file.status != RegularFileReading::Status::Read)
        return false;
    bool inMainGroup = false;
    const QStringList lines = QString::fromUtf8(file.contents).split(u'\n');
    for (const QString& read : lines) {
        const QString line = read.trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inMainGroup && equals > 0 && switchedOff(line.left(equals).trimmed(), line.mid(equals + 1))) {
            return false;
        }
    }
    return true;
}

void XdgAutostartLoginItems::registerApp()
{
    const QString folder = QFileInfo(m_entryPath).path();
    if (!QDir().mkpath(folder)) {
        throw LoginItemError(u"Could not create %1."_s.arg(folder));
    }
    // An ordinary desktop file, readable like the others in the folder; replaced whole so a
    // session starting meanwhile never reads half of it.
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        throw LoginItemError(file.errorString());
    }
    QTextStream out(&file);
    out << "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tamso Rorev\n"
           "Exec="
        << quotedExec(m_executable)
        << "\n"
           "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    if (!file.commit()) {
        throw LoginItemError(file.errorString());
    }
}

void XdgAutostartLoginItems::unregisterApp()
{
    if (QFile::exists(m_entryPath) && !QFile::remove(m_entryPath)) {
        throw LoginItemError(u"Could not remove %1."_s.arg(m_entryPath));
    }
}
