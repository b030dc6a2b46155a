#pragma once

#include "core/HistoryEntry.h"
#include "core/HistoryRetention.h"
#include "platform/SharedInstance.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class AppPaths;
class Clock;

// The user's finished dictations, newest first, kept in "history.json". Read
// once when the store is built; afterwards `entries` is the truth and every
// change is written back whole. Whether history is on is the caller's concern:
// entries already kept are still shown and pruned when it is off.
class HistoryStore final : public QObject, public SharedInstance<HistoryStore>
{
    Q_OBJECT
    // Notifies on every assignment. Writers of the list call save() themselves.
    Q_PROPERTY(QList<HistoryEntry> entries READ entries WRITE setEntries NOTIFY entriesChanged)
    // Whether the last save left the file without the list in memory: a deletion
    // the user sees may then come back at the next start. Set by every save,
    // notifying each time.
    Q_PROPERTY(bool lastSaveFailed READ lastSaveFailed NOTIFY lastSaveFailedChanged)

public:
    // A larger "history.json" is not read: it is kept aside as unreadable and
    // the history starts empty. Years of dictation stay far below it.
    static constexpr qint64 maximumFileSize = qint64(256) << 20;

    // The retention chosen in the settings, asked each time retention is applied.
    // An empty source keeps everything.
    using RetentionSource = std::function<HistoryRetention()>;

    HistoryStore(QString filePath, const Clock& clock, RetentionSource retention, QObject* parent = nullptr);
    HistoryStore(const AppPaths& paths, const Clock& clock, RetentionSource retention, QObject* parent = nullptr);
    ~HistoryStore() override;

    // "Tamso Dictation/history.json" in the user's data folder.
    static QString defaultFilePath(const AppPaths& paths);

    const QString& filePath() const { return m_filePath; }

    const QList<HistoryEntry>& entries() const { return m_entries; }
    void setEntries(QList<HistoryEntry> entries);

    // Puts the entry first, applies retention, then saves (so a pruning add
    // writes the file twice).
    void add(HistoryEntry entry);
    // Drops the entries created before the retention's cut-off; saves only when
    // it dropped one.
    void applyRetention();
    // Writes `entries` whole. Failures are logged, leave memory as it is and
    // set lastSaveFailed; the next successful save clears it.
    void save();
    bool lastSaveFailed() const { return m_lastSaveFailed; }
    // Trims each name, drops blank ones, cuts the rest to 40 characters (as the
    // user sees them) and stores them on the kept entry with the same id, then
    // saves. Does nothing when that entry is gone.
    void setSpeakerNames(const QMap<QString, QString>& names, const HistoryEntry& entry);

signals:
    void entriesChanged();
    void lastSaveFailedChanged();

private:
    void load();
    void setLastSaveFailed(bool failed);

    QString m_filePath;
    const Clock& m_clock;
    RetentionSource m_retention;
    QList<HistoryEntry> m_entries;
    // Set when the file on disk could not be read: it is kept aside, not overwritten.
    bool m_keepAsideBeforeWriting = false;
    bool m_lastSaveFailed = false;
};
