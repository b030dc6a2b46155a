/*
 * Keeps the list of dictations in memory and mirrors it to one JSON file. The constructor loads,
 * sorts and prunes; later changes go through the list first, then entriesChanged, then save(),
 * which encodes everything and replaces the file. A file that exists but cannot be read sets a
 * flag in load(), and save() honours it by moving that file aside before its first write.
 */
#include "core/HistoryStore.h"

#include "core/ReferenceDate.h"
#include "core/SpeakerNames.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcHistory, "tamso.history")

std::optional<QList<HistoryEntry>> decode(const QByteArray& contents)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<HistoryEntry> entries;
    // One bad entry refuses the whole file, so load() has it kept aside; skipping the entry would
    // lose it at the next save.
    for (const QJsonValue& element : document.array()) {
        std::optional<HistoryEntry> entry = HistoryEntry::fromJson(element);
        if (!entry)
            return std::nullopt;
        entries.append(std::move(*entry));
    }
    return entries;
}

// None when an entry cannot be written as JSON (a time that is not a finite number).
std::optional<QByteArray> encode(const QList<HistoryEntry>& entries)
{
    QJsonArray array;
    for (const HistoryEntry& entry : entries) {
        // Qt writes such a number as null, which HistoryEntry::fromJson() refuses, and then the
        // whole file would be unreadable at the next start.
        if (!std::isfinite(entry.createdAt))
            return std::nullopt;
        array.append(entry.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// The clock is held by reference and must outlive the store. The retention source must already
// work here, since load() asks it.
HistoryStore::HistoryStore(QString filePath, const Clock& clock, RetentionSource retention, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_clock(clock)
    , m_retention(std::move(retention))
{
    load();
}

HistoryStore::HistoryStore(const AppPaths& paths, const Clock& clock, RetentionSource retention, QObject* parent)
    : HistoryStore(defaultFilePath(paths), clock, std::move(retention), parent)
{
}

HistoryStore::~HistoryStore() = default;

QString HistoryStore::defaultFilePath(const AppPaths& paths)
{
    return paths.applicationSupport() + u"/Tamso Dictation/history.json"_s;
}

void HistoryStore::setEntries(QList<HistoryEntry> entries)
{
    m_entries = std::move(entries);
    emit entriesChanged();
}

void HistoryStore::add(HistoryEntry entry)
{
    m_entries.prepend(std::move(entry));
    emit entriesChanged();
    // This saves only when it drops something, so the save() below is still needed for the new
    // entry. An entry created before the cut-off is itself dropped here.
    applyRetention();
    save();
}

void HistoryStore::applyRetention()
{
    if (!m_retention)
        return;
    const std::optional<QDateTime> cutoff = m_retention().cutoff(m_clock.now());
    if (!cutoff)
        return;
    const double oldestKept = ReferenceDate::secondsTo(*cutoff);

    const qsizetype countBefore = m_entries.size();
    // An entry exactly at the cut-off stays: with a cut-off of 1000, 999.5 goes and 1000 is kept.
    m_entries.removeIf([oldestKept](const HistoryEntry& entry) { return entry.createdAt < oldestKept; });
    emit entriesChanged();
    if (m_entries.size() != countBefore)
        save();
}

void HistoryStore::save()
{
    // Encoding comes before anything touches the disk, so a failure here leaves even an unreadable
    // file in its place.
    const std::optional<QByteArray> contents = encode(m_entries);
    if (!contents) {
        qCWarning(lcHistory) << "Cannot encode the history - nothing written";
        setLastSaveFailed(true);
        return;
    }

    if (m_keepAsideBeforeWriting) {
        const QString aside = AtomicFile::renameAside(m_filePath, m_clock.now());
        if (aside.isEmpty() && QFileInfo::exists(m_filePath)) {
            // Never overwrite what we could not read; the next save tries again.
            qCWarning(lcHistory) << "Cannot move" << m_filePath << "aside - the history is kept in memory only";
            setLastSaveFailed(true);
            return;
        }
        if (!aside.isEmpty())
            qCWarning(lcHistory) << "Moved the unreadable" << m_filePath << "to" << aside;
        // Cleared only once the old file is moved or no longer exists; from then on saves may
        // replace what is at the path.
        m_keepAsideBeforeWriting = false;
    }

    try {
        AtomicFile::write(m_filePath, *contents);
    } catch (const FileWriteError& error) {
        qCWarning(lcHistory).noquote() << error.description();
        setLastSaveFailed(true);
        return;
    }
    setLastSaveFailed(false);
}

void HistoryStore::setLastSaveFailed(bool failed)
{
    m_lastSaveFailed = failed;
    emit lastSaveFailedChanged();
}

void HistoryStore::setSpeakerNames(const QMap<QString, QString>& names, const HistoryEntry& entry)
{
    // `entry` may be an element of the list itself: hold on to its id only.
    const QUuid id = entry.id;
    // The caller's entry may be an outdated copy, so the change goes to the element held in the
    // list.
    const auto kept = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&id](const HistoryEntry& candidate) { return candidate.id == id; });
    if (kept == m_entries.end())
        return;
    QMap<QString, QString> cleaned = SpeakerNames::cleaned(names);
    if (cleaned.isEmpty())
        kept->speakerNames = std::nullopt;
    else
        kept->speakerNames = std::move(cleaned);
    emit entriesChanged();
    save();
}

void HistoryStore::load()
{
    m_entries.clear();

    const RegularFileReading file = RegularFile::read(m_filePath, maximumFileSize);
    if (file.status != RegularFileReading::Status::Missing) {
        std::optional<QList<HistoryEntry>> decoded;
        // Any other status, such as a file over the size limit, leaves `decoded` empty and is
        // handled like broken JSON.
        if (file.status == RegularFileReading::Status::Read)
            decoded = decode(file.contents);
        if (decoded) {
            // Newest first; equal times keep their order in the file.
            std::stable_sort(decoded->begin(), decoded->end(),
                             [](const HistoryEntry& a, const HistoryEntry& b) { return a.createdAt > b.createdAt; });
            setEntries(std::move(*decoded));
        } else {
            qCWarning(lcHistory) << "Cannot read" << m_filePath << "- starting with an empty history";
            m_keepAsideBeforeWriting = true;
        }
    }

    // Can already write the file during construction if old entries drop out. After a failed read
    // the list is empty, nothing drops, and the file stays untouched until the first save.
    applyRetention();
}
