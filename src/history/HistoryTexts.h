#pragma once

#include <QString>

// The history window's texts, as the user sees them.
namespace HistoryTexts {

inline const QString title = QStringLiteral("History");
inline const QString deleteAll = QStringLiteral("Delete all");
inline const QString searchPlaceholder = QStringLiteral("Search transcripts");
// Follows the number of all kept entries.
inline const QString keptSuffix = QStringLiteral(" kept");
// Shown while the last save of "history.json" failed.
inline const QString saveFailed =
    QStringLiteral("History could not be saved. Deleted transcripts may come back when Tamso Rorev restarts.");

inline const QString emptyTitle = QStringLiteral("No history yet");
inline const QString emptyExplanation = QStringLiteral("Turn on History in Settings to keep local transcripts.");
inline const QString openSettings = QStringLiteral("Open Settings");

// The search text goes between these two, as typed.
inline const QString missBefore = QStringLiteral("Nothing matches \u201C");
inline const QString missAfter = QStringLiteral("\u201D.");

inline const QString copyTooltip = QStringLiteral("Copy this transcript");
inline const QString deleteTooltip = QStringLiteral("Delete this transcript");
inline const QString copied = QStringLiteral("Copied");
inline const QString copyItem = QStringLiteral("Copy");
inline const QString deleteItem = QStringLiteral("Delete");

inline const QString systemAudioTag = QStringLiteral("System audio");
inline const QString speakersTag = QStringLiteral("Speakers");
inline const QString nameSpeakers = QStringLiteral("Name speakers");
inline const QString done = QStringLiteral("Done");

inline const QString namingExplanation =
    QStringLiteral("Give each speaker a name. The transcript keeps what was said - only the labels change.");
// Followed by the speaker's number.
inline const QString namePlaceholder = QStringLiteral("Name");
inline const QString swapSpeakers = QStringLiteral("Swap 1 and 2");
inline const QString applyNames = QStringLiteral("Apply names");

} // namespace HistoryTexts
