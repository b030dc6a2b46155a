#pragma once

#include "meetings/MeetingList.h"
#include "meetings/MeetingRecord.h"
#include "meetings/MeetingsFile.h"
#include "platform/SharedInstance.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

class AppPaths;
class Clock;
class Scheduler;
class ScheduledTask;

// The recorded meetings, newest first, kept in "meetings.json" beside the
// dictation history, and the folder for their screen recordings. Every change
// is published, then saved. A save takes in what another instance of the app
// wrote meanwhile (under a lock beside the file) instead of writing over it;
// a file that cannot be read is moved aside, never replaced; a failed save is
// published and tried again every minute and once at quit. Used on the GUI
// thread only; everything is synchronous.
class MeetingStore final : public QObject, public SharedInstance<MeetingStore>
{
    Q_OBJECT
    // Notifies on every change of the list.
    Q_PROPERTY(QList<MeetingRecord> meetings READ meetings NOTIFY meetingsChanged)
    // Set by every save: whether the last one left the file without the list.
    Q_PROPERTY(bool lastSaveFailed READ lastSaveFailed NOTIFY lastSaveFailedChanged)

public:
    static constexpr std::chrono::seconds retryInterval {60};
    // How long a save waits for another instance's save.
    static constexpr std::chrono::milliseconds lockWait {1000};

    MeetingStore(const AppPaths& paths, const Clock& clock, Scheduler& scheduler, QObject* parent = nullptr);
    ~MeetingStore() override;

    // "Tamso Dictation/meetings.json" in the user's data folder.
    static QString defaultFilePath(const AppPaths& paths);

    const QString& filePath() const { return m_filePath; }
    const QList<MeetingRecord>& meetings() const { return m_list.records(); }
    bool lastSaveFailed() const { return m_lastSaveFailed; }

    // The first meeting with the id.
    std::optional<MeetingRecord> meeting(const QUuid& id) const;
    // Puts the record first, in place of any with its id, and saves.
    void add(MeetingRecord record);
    // Replaces the first record with its id, in its place, and saves; does
    // nothing for an id that is not here.
    void update(MeetingRecord record);
    // Removes every record with the record's id and saves (also when there
    // was none). With `includingRecording`, its screen recording goes too,
    // unless another meeting names the same movie.
    void deleteMeeting(const MeetingRecord& record, bool includingRecording);
    // Replaces the meeting's speaker names by the cleaned `names` (trimmed,
    // blank ones dropped, cut to 40 characters) and saves; does nothing for
    // an id that is not here.
    void setSpeakerNames(const QMap<QString, QString>& names, const QUuid& id);

    // The movies folder's "Tamso Rorev", made (with default permissions) when first asked for.
    QString recordingsDirectory() const;

    // Takes in what another instance wrote since this one read the file; for
    // the start, once the instances a relaunch replaced have ended.
    void mergeFromFile();
    // At quit: one more try when the last save failed.
    void saveBeforeQuit();

signals:
    void meetingsChanged();
    void lastSaveFailedChanged();

private:
    enum class Unreadable { SetAside, Leave };

    void load();
    void save();
    bool writeMerged();
    // Under the lock. False when the file cannot be read and could not be set aside.
    bool takeInFileChanges(Unreadable unreadable);
    void setLastSaveFailed(bool failed);

    QString m_filePath;
    QString m_moviesFolder;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    MeetingList m_list;
    // The file as this process last read or wrote it: none when there was no
    // readable file.
    std::optional<MeetingsFile::Identity> m_known;
    QSet<QUuid> m_knownIds;
    // Added or changed by this process since then.
    QSet<QUuid> m_changedHere;
    bool m_lastSaveFailed = false;
    std::unique_ptr<ScheduledTask> m_retry;
    mutable bool m_recordingsDirectoryMade = false;
};
