#pragma once

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

// User defaults kept in one JSON object file ("defaults.json"), read when
// constructed. Every change rewrites the file atomically, but key by key: the file
// is read again and only the keys this instance changed are replaced, so two
// instances (an old and a new one during a relaunch) keep each other's changes.
// A file that cannot be read or is not a JSON object is renamed aside on the first
// write instead of being overwritten; members the store cannot hold are skipped.
class JsonFileUserDefaults final : public UserDefaults
{
public:
    // A larger file is not read: it counts as unreadable, kept aside at the
    // next save. Settings take a few kilobytes.
    static constexpr qint64 maximumFileSize = qint64(16) << 20;

    enum class StartupWrites {
        // Every write goes to the file at once.
        Written,
        // Until startupFinished(), writes to a file that could not be read change
        // memory only: starting the app never moves the user's file aside, the
        // first change after start does, and writes what was held with it.
        HeldWhileUnreadable,
    };

    JsonFileUserDefaults(QString path, const Clock& clock, StartupWrites startupWrites = StartupWrites::Written);

    std::optional<DefaultsValue> object(const QString& key) const override;
    void set(const QString& key, const DefaultsValue& value) override;
    void remove(const QString& key) override;

    const QString& path() const { return m_path; }

    void startupFinished();
    // Where the file that could not be read will be moved by the next write;
    // empty when it was read, or was missing, or has been moved already.
    QString unreadableFileAsidePath() const;

private:
    enum class FileState { Missing, Unreadable, Read };
    FileState readFile(QJsonObject& members) const;
    void load();
    void save();

    QString m_path;
    const Clock& m_clock;
    QHash<QString, DefaultsValue> m_values;
    // Keys changed here and not yet written (a failed write is retried with the next change).
    QSet<QString> m_unsaved;
    bool m_keepAsideBeforeWriting = false;
    bool m_holdingWrites = false;
    // When the file was found unreadable: the time in the name it is kept under.
    QDateTime m_foundUnreadable;
};
