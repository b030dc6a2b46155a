#pragma once

#include "core/HistoryEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

// Which kept entries a search shows: those whose transcript, with the speakers'
// names applied, contains the query ignoring case. Accents and other marks
// count. Both sides are compared composed (NFC), so a letter typed precomposed
// and the same letter as a base and a combining mark match.
//
// The search runs over every entry on each keystroke; the text it looks at is
// made once per entry and kept until that entry's text or names change.
class HistorySearch
{
public:
    // The query as searched: the typed text without white space and line breaks at
    // either end, composed. Empty means everything shows.
    static QString query(const QString& typed);

    // The entries to search, newest first, as the store holds them.
    void setEntries(const QList<HistoryEntry>& entries);
    const QList<HistoryEntry>& entries() const { return m_entries; }

    // The entries, in their order, that `query` (from query()) finds.
    QList<HistoryEntry> visible(const QString& query) const;

private:
    struct Searchable
    {
        QString text;
        std::optional<QMap<QString, QString>> names;
        QString searched;
    };

    QList<HistoryEntry> m_entries;
    // In the order of m_entries.
    QList<QString> m_searched;
    QHash<QUuid, Searchable> m_made;
};
