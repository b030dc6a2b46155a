/*
 * Keeps the meetings in memory and writes the whole list to one JSON file after each change. A
 * change goes into the list, is announced, and is then saved: save() calls writeMerged(), which
 * takes the lock, merges what another instance wrote, writes, and notes the file's new identity.
 * m_known, m_knownIds and m_changedHere describe the last file seen and what was changed since;
 * the merge needs them to tell a deletion from an addition. A failed save leaves the changes in
 * memory and starts a repeating retry.
 */
#include "meetings/MeetingStore.h"

#include "core/SpeakerNames.h"
#include "meetings/MeetingMerge.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcMeetings, "tamso.meetings")

QString lockPath(const QString& filePath)
{
    return filePath + u".lock"_s;
}

// `movie` has to be cleaned by the caller; only the record's own path is cleaned here.
bool namesMovie(const MeetingRecord& record, const QString& movie)
{
    return record.recordingPath && QDir::cleanPath(*record.recordingPath) == movie;
}

} // namespace

MeetingStore::MeetingStore(const AppPaths& paths, const Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_filePath(defaultFilePath(paths))
    , m_moviesFolder(paths.movies())
    , m_clock(clock)
    , m_scheduler(scheduler)
{
    // Owner-only when made here; a folder that exists keeps its permissions until the first save.
    if (!AtomicFile::makeFolders(QFileInfo(m_filePath).absolutePath()))
        qCWarning(lcMeetings) << "Cannot create the folder of" << m_filePath;
    load();
}

MeetingStore::~MeetingStore() = default;

QString MeetingStore::defaultFilePath(const AppPaths& paths)
{
    return paths.applicationSupport() + u"/Tamso Dictation/meetings.json"_s;
}

std::optional<MeetingRecord> MeetingStore::meeting(const QUuid& id) const
{
    const qsizetype index = m_list.indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_list.at(index);
}

void MeetingStore::add(MeetingRecord record)
{
    const QUuid id = record.id;
    m_list.removeAll(id);
    m_list.insert(0, std::move(record));
    // Marks the id so that the merge inside save() keeps this version over the file's.
    m_changedHere.insert(id);
    emit meetingsChanged();
    save();
}

void MeetingStore::update(MeetingRecord record)
{
    const qsizetype index = m_list.indexOf(record.id);
    if (index < 0)
        return;
    m_changedHere.insert(record.id);
    m_list.replace(index, std::move(record));
    emit meetingsChanged();
    save();
}

void MeetingStore::deleteMeeting(const MeetingRecord& record, bool includingRecording)
{
    // `record` may be an element of the list itself.
    const QUuid id = record.id;
    const std::optional<QString> movie = includingRecording ? record.recordingPath : std::nullopt;
    // No mark in m_changedHere is needed: an id in m_knownIds but not in the list is what tells
    // the merge of a deletion here.
    m_list.removeAll(id);
    emit meetingsChanged();
    save();

    // Decided after the save has taken in the other instances' meetings:
    // two meetings of the same minute may name one movie.
    if (!movie)
        return;
    // Compared in cleaned form, so that "/a/./b" and "/a/b" count as one movie.
    const QString cleanMovie = QDir::cleanPath(*movie);
    const QList<MeetingRecord>& others = m_list.records();
    if (std::any_of(others.cbegin(), others.cend(),
                    [&cleanMovie](const MeetingRecord& other) { return namesMovie(other, cleanMovie); }))
        return;
    if (QFile::exists(*movie) && !QFile::remove(*movie))
        qCWarning(lcMeetings) << "Cannot remove the recording" << *movie;
}

void MeetingStore::setSpeakerNames(const QMap<QString, QString>& names, const QUuid& id)
{
    std::optional<MeetingRecord> record = meeting(id);
    if (!record)
        return;
    record->speakerNames = SpeakerNames::cleaned(names);
    update(std::move(*record));
}

QString MeetingStore::recordingsDirectory() const
{
    const QString folder = m_moviesFolder + u"/Tamso Rorev"_s;
    // The flag is set only on success, so a folder that could not be made is tried again at the
    // next call; its path is returned either way.
    if (!m_recordingsDirectoryMade) {
        m_recordingsDirectoryMade = QDir().mkpath(folder);
        if (!m_recordingsDirectoryMade)
            qCWarning(lcMeetings) << "Cannot create the recordings folder" << folder;
    }
    return folder;
}

void MeetingStore::mergeFromFile()
{
    // Held until the function returns, so that an instance taking the same lock cannot write
    // between the check and the read.
    QLockFile lock(lockPath(m_filePath));
    if (!lock.tryLock(lockWait)) {
        qCWarning(lcMeetings) << "Cannot lock" << m_filePath << "- not merged";
        return;
    }
    takeInFileChanges(Unreadable::Leave);
}

void MeetingStore::saveBeforeQuit()
{
    // Each change was already saved when made, so only a failed save leaves something to write.
    if (m_lastSaveFailed)
        save();
}

void MeetingStore::load()
{
    const std::optional<MeetingsFile::Reading> reading = MeetingsFile::read(m_filePath);
    if (!reading)
        return;
    // m_known is not set on this path, so the first save sees a changed file, reads it again and
    // gets to move it aside.
    if (!reading->records) {
        // Kept as it is until the first save moves it aside.
        qCWarning(lcMeetings) << "Cannot read" << m_filePath << "- starting with no meetings";
        return;
    }
    QList<MeetingRecord> records = *reading->records;
    // Newest first; equal times keep their order in the file.
    std::stable_sort(records.begin(), records.end(),
                     [](const MeetingRecord& a, const MeetingRecord& b) { return a.startedAt > b.startedAt; });
    m_list = MeetingList(std::move(records));
    // Encoded now, so that a save re-encodes only what changed.
    m_list.encodeAll();
    m_known = reading->identity;
    m_knownIds = m_list.ids();
    if (!m_list.records().isEmpty())
        emit meetingsChanged();
}

void MeetingStore::save()
{
    setLastSaveFailed(!writeMerged());
}

bool MeetingStore::writeMerged()
{
    if (!AtomicFile::makeFolders(QFileInfo(m_filePath).absolutePath())) {
        qCWarning(lcMeetings) << "Cannot create the folder of" << m_filePath << "- the meetings are kept in memory";
        return false;
    }
    // Held across merge and write: were it released between them, a write by another instance
    // could be lost.
    QLockFile lock(lockPath(m_filePath));
    if (!lock.tryLock(lockWait)) {
        qCWarning(lcMeetings) << "Cannot lock" << m_filePath << "- the meetings are kept in memory";
        return false;
    }
    if (!takeInFileChanges(Unreadable::SetAside))
        return false;
    // The parts point into the list, so it must not change until they are written.
    const std::optional<QList<QByteArrayView>> contents = m_list.fileParts();
    if (!contents) {
        qCWarning(lcMeetings) << "Cannot encode the meetings - nothing written";
        return false;
    }
    try {
        AtomicFile::write(m_filePath, *contents);
    } catch (const FileWriteError& error) {
        qCWarning(lcMeetings).noquote() << error.description();
        return false;
    }
    // Taken again under the lock, so that this write is not mistaken for another instance's at the
    // next check. The marks are cleared only now: after a failed write the changes still have to
    // win the next merge.
    m_known = MeetingsFile::identity(m_filePath);
    m_knownIds = m_list.ids();
    m_changedHere.clear();
    return true;
}

bool MeetingStore::takeInFileChanges(Unreadable unreadable)
{
    const std::optional<MeetingsFile::Identity> current = MeetingsFile::identity(m_filePath);
    // A file gone says nothing about the meetings: what is here gets written.
    if (!current || current == m_known)
        return true;
    const std::optional<MeetingsFile::Reading> reading = MeetingsFile::read(m_filePath);
    if (!reading)
        return true;
    if (!reading->records) {
        if (unreadable == Unreadable::Leave)
            return true;
        const QString aside = AtomicFile::renameAside(m_filePath, m_clock.now());
        // An empty name with the file gone means there is nothing left to overwrite, so the save
        // goes on.
        if (aside.isEmpty() && QFileInfo::exists(m_filePath)) {
            // Never write over what could not be read.
            qCWarning(lcMeetings) << "Cannot move" << m_filePath << "aside - the meetings are kept in memory";
            return false;
        }
        if (!aside.isEmpty())
            qCWarning(lcMeetings) << "Moved the unreadable" << m_filePath << "to" << aside;
        return true;
    }
    // Merged against the ids of the previous reading, which must not be replaced before.
    // Afterwards the known ids are those of the file, not of the list, and m_changedHere stays,
    // since the local changes are not written yet.
    const bool changed = MeetingMerge::merge(m_list, *reading->records, m_knownIds, m_changedHere);
    m_known = reading->identity;
    m_knownIds.clear();
    for (const MeetingRecord& record : *reading->records)
        m_knownIds.insert(record.id);
    if (changed)
        emit meetingsChanged();
    return true;
}

void MeetingStore::setLastSaveFailed(bool failed)
{
    m_lastSaveFailed = failed;
    emit lastSaveFailedChanged();
    // A retry already running is kept, so repeated failures do not restart its interval; the first
    // success ends it.
    if (!failed) {
        m_retry.reset();
    } else if (!m_retry) {
        m_retry = m_scheduler.repeating(retryInterval, [this] { save(); });
    }
}
