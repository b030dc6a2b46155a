#include "platform/linux/desktop/JsonFileUserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcDefaults, "tamso.defaults")
}

JsonFileUserDefaults::JsonFileUserDefaults(QString path, const Clock& clock, StartupWrites startupWrites)
    : m_path(std::move(path))
    , m_clock(clock)
    , m_holdingWrites(startupWrites == StartupWrites::HeldWhileUnreadable)
{
    load();
}

void JsonFileUserDefaults::startupFinished()
{
    // What was held waits for the next change: quitting now leaves the file as it was.
    m_holdingWrites = false;
}

QString JsonFileUserDefaults::unreadableFileAsidePath() const
{
    if (!m_keepAsideBeforeWriting)
        return {};
    return AtomicFile::asidePath(m_path, m_foundUnreadable);
}

std::optional<DefaultsValue> JsonFileUserDefaults::object(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

void JsonFileUserDefaults::set(const QString& key, const DefaultsValue& value)
{
    m_values.insert(key, value);
    m_unsaved.insert(key);
    save();
}

void JsonFileUserDefaults::remove(const QString& key)
{
    m_values.remove(key);
    m_unsaved.insert(key);
    save();
}

JsonFileUserDefaults::FileState JsonFileUserDefaults::readFile(QJsonObject& members) const
{
    const RegularFileReading file = RegularFile::read(m_path, maximumFileSize);
    if (file.status == RegularFileReading::Status::Missing)
        return FileState::Missing;
    if (file.status == RegularFileReading::Status::Unreadable) {
        qCWarning(lcDefaults) << "Cannot read" << m_path << "(not a readable file of at most" << maximumFileSize
                              << "bytes)";
        return FileState::Unreadable;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.contents, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcDefaults) << m_path << "is not a JSON object";
        return FileState::Unreadable;
    }
    members = document.object();
    return FileState::Read;
}

void JsonFileUserDefaults::load()
{
    QJsonObject members;
    const FileState state = readFile(members);
    if (state == FileState::Unreadable) {
        qCWarning(lcDefaults) << "Starting with empty defaults";
        m_keepAsideBeforeWriting = true;
        m_foundUnreadable = m_clock.now();
        return;
    }
    // Members of other kinds (null, arrays, other objects) are skipped; the file
    // as a whole is still ours to rewrite.
    for (auto member = members.begin(); member != members.end(); ++member) {
        if (auto value = DefaultsValue::fromJson(member.value()))
            m_values.insert(member.key(), std::move(*value));
    }
}

void JsonFileUserDefaults::save()
{
    if (m_holdingWrites && m_keepAsideBeforeWriting)
        return;
    // Read again even when it was unreadable before: a file the user mended
    // meanwhile takes the changes like any other.
    QJsonObject members;
    const FileState state = readFile(members);
    if (state == FileState::Unreadable) {
        // Named for when it was first found unreadable, as the user was told.
        const QDateTime found = m_keepAsideBeforeWriting ? m_foundUnreadable : m_clock.now();
        const QString aside = AtomicFile::renameAside(m_path, found);
        if (aside.isEmpty() && QFileInfo::exists(m_path)) {
            // Never overwrite what we could not read; try again on the next change.
            qCWarning(lcDefaults) << "Cannot move" << m_path << "aside - the change is kept in memory only";
            m_keepAsideBeforeWriting = true;
            m_foundUnreadable = found;
            return;
        }
        if (!aside.isEmpty())
            qCWarning(lcDefaults) << "Moved the unreadable" << m_path << "to" << aside;
    }
    m_keepAsideBeforeWriting = false;
    if (state != FileState::Read) {
        // Nothing on disk to keep: what this instance knows is the whole file.
        for (auto value = m_values.cbegin(); value != m_values.cend(); ++value)
            members.insert(value.key(), value->toJson());
    }
    for (const QString& key : std::as_const(m_unsaved)) {
        const auto value = m_values.constFind(key);
        if (value == m_values.cend())
            members.remove(key);
        else
            members.insert(key, value->toJson());
    }
    try {
        AtomicFile::write(m_path, QJsonDocument(members).toJson(QJsonDocument::Indented));
        m_unsaved.clear();
    } catch (const FileWriteError& error) {
        // The value still holds in memory and the next change tries again.
        qCWarning(lcDefaults).noquote() << error.description();
    }
}
