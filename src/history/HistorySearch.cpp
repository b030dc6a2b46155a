#include "history/HistorySearch.h"

#include "meetings/SpeakerLabels.h"

#include <algorithm>

namespace {

// Text below U+0300 (Latin, IPA, spacing modifiers) has no combining marks and
// nothing that composes: it is composed already. Most transcripts are such text.
QString composed(const QString& text)
{
    // A reduction without an early exit, so that the compiler vectorises it.
    const ushort* units = text.utf16();
    ushort highest = 0;
    for (qsizetype index = 0; index < text.size(); ++index)
        highest = std::max(highest, units[index]);
    return highest < 0x300 ? text : text.normalized(QString::NormalizationForm_C);
}

} // namespace

QString HistorySearch::query(const QString& typed)
{
    return composed(typed.trimmed());
}

void HistorySearch::setEntries(const QList<HistoryEntry>& entries)
{
    QHash<QUuid, Searchable> made;
    made.reserve(entries.size());
    QList<QString> searched;
    searched.reserve(entries.size());
    for (const HistoryEntry& entry : entries) {
        const auto earlier = m_made.constFind(entry.id);
        Searchable searchable;
        if (earlier != m_made.cend() && earlier->text == entry.text && earlier->names == entry.speakerNames)
            searchable = *earlier;
        else
            searchable = Searchable {
                .text = entry.text,
                .names = entry.speakerNames,
                .searched = composed(SpeakerLabels::apply(entry.speakerNames, entry.text)),
            };
        searched.append(searchable.searched);
        made.insert(entry.id, std::move(searchable));
    }
    m_entries = entries;
    m_searched = std::move(searched);
    m_made = std::move(made);
}

QList<HistoryEntry> HistorySearch::visible(const QString& query) const
{
    if (query.isEmpty())
        return m_entries;
    QList<HistoryEntry> result;
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        if (m_searched[index].contains(query, Qt::CaseInsensitive))
            result.append(m_entries[index]);
    }
    return result;
}
