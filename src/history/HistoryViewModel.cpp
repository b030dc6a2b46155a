/*
 * Turns changes of the search text and of the store into one list of visible entries, and card
 * actions into writes to the store, the clipboard or the view state. Both sources end in
 * refresh(), which filters m_searchable with the trimmed m_query. Removing writes to the store
 * alone; the list follows when entriesChanged reaches followStore(). Naming works on m_drafts,
 * loaded by toggleNaming() and handed to the store only by submitNames(), swapSpeakers() and
 * applyNames().
 */
#include "history/HistoryViewModel.h"

#include "core/HistoryStore.h"
#include "core/SpeakerNames.h"
#include "history/HistorySearch.h"
#include "history/HistoryTexts.h"
#include "meetings/SpeakerLabels.h"
#include "platform/Clipboard.h"
#include "platform/Scheduler.h"

#include <algorithm>

using namespace Qt::StringLiterals;

HistoryViewModel::HistoryViewModel(HistoryStore& history, Clipboard& clipboard, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_clipboard(clipboard)
    , m_scheduler(scheduler)
{
    connect(&m_history, &HistoryStore::entriesChanged, this, &HistoryViewModel::followStore);
    m_searchable.setEntries(m_history.entries());
    m_visible = m_history.entries();
}

// Defined here because the header only declares ScheduledTask, and unique_ptr needs the whole type
// to delete one.
HistoryViewModel::~HistoryViewModel() = default;

void HistoryViewModel::setSearch(const QString& search)
{
    m_search = search;
    m_query = HistorySearch::query(search);
    // Listeners to searchChanged still find the previous visible(); the new list comes with
    // visibleChanged.
    emit searchChanged();
    refresh();
}

void HistoryViewModel::followStore()
{
    m_searchable.setEntries(m_history.entries());
    refresh();
}

void HistoryViewModel::refresh()
{
    m_visible = m_searchable.visible(m_query);
    emit visibleChanged();
}

QString HistoryViewModel::countLine() const
{
    return QString::number(m_history.entries().size()) + HistoryTexts::keptSuffix;
}

bool HistoryViewModel::showsDeleteAll() const
{
    return !m_history.entries().isEmpty();
}

bool HistoryViewModel::showsEmptyState() const
{
    return m_history.entries().isEmpty();
}

QString HistoryViewModel::missLine() const
{
    if (showsEmptyState() || !m_visible.isEmpty())
        return {};
    // The text as typed, not m_query. Typing only spaces gives an empty query, which shows
    // everything, so this line is not reached.
    return HistoryTexts::missBefore + m_search + HistoryTexts::missAfter;
}

QString HistoryViewModel::shownText(const HistoryEntry& entry)
{
    return SpeakerLabels::apply(entry.speakerNames, entry.text);
}

void HistoryViewModel::setCopiedID(std::optional<QUuid> id)
{
    m_copiedID = id;
    emit copiedIDChanged();
}

void HistoryViewModel::copy(const HistoryEntry& entry)
{
    copyWithoutConfirmation(entry);
    const QUuid id = entry.id;
    setCopiedID(id);
    // Tasks no longer active are dropped at each press, so the list does not grow with every copy.
    std::erase_if(m_copiedClears, [](const auto& task) { return !task->isActive(); });
    // Copy A at 0 ms and B at 1000 ms: A's task at 1400 finds B's id and leaves it, B's task at
    // 2400 clears it.
    m_copiedClears.push_back(m_scheduler.singleShot(copiedDuration, [this, id] {
        if (m_copiedID == id)
            setCopiedID(std::nullopt);
    }));
}

void HistoryViewModel::copyWithoutConfirmation(const HistoryEntry& entry)
{
    m_clipboard.writeText(shownText(entry));
}

void HistoryViewModel::remove(const QUuid& id)
{
    QList<HistoryEntry> entries = m_history.entries();
    entries.removeIf([&id](const HistoryEntry& entry) { return entry.id == id; });
    m_history.setEntries(std::move(entries));
    m_history.save();
}

void HistoryViewModel::removeAll()
{
    m_history.setEntries({});
    m_history.save();
}

void HistoryViewModel::setNamingID(std::optional<QUuid> id)
{
    m_namingID = id;
    emit namingIDChanged();
}

void HistoryViewModel::setDrafts(Names drafts)
{
    m_drafts = std::move(drafts);
    emit draftsChanged();
}

void HistoryViewModel::setDraft(const QString& number, const QString& name)
{
    Names drafts = m_drafts;
    drafts.insert(number, name);
    setDrafts(std::move(drafts));
}

void HistoryViewModel::toggleNaming(const HistoryEntry& entry)
{
    if (m_namingID == entry.id) {
        setNamingID(std::nullopt);
        return;
    }
    // Drafts first: whoever reacts to namingIDChanged then reads this entry's names, not those of
    // the last panel.
    setDrafts(entry.speakerNames.value_or(Names {}));
    setNamingID(entry.id);
}

void HistoryViewModel::submitNames(const HistoryEntry& entry)
{
    m_history.setSpeakerNames(m_drafts, entry);
}

void HistoryViewModel::swapSpeakers(const HistoryEntry& entry)
{
    setDrafts(SpeakerNames::swappedFirstTwo(m_drafts));
    m_history.setSpeakerNames(m_drafts, entry);
}

void HistoryViewModel::applyNames(const HistoryEntry& entry)
{
    m_history.setSpeakerNames(m_drafts, entry);
    // Closing comes last: the panel passes its own m_entry by reference, so the entry is not to be
    // used once listeners may have taken the panel away.
    setNamingID(std::nullopt);
}

bool HistoryViewModel::canSwapSpeakers(const HistoryEntry& entry)
{
    const QStringList numbers = SpeakerLabels::numbers(entry.text);
    return numbers.contains(u"1"_s) && numbers.contains(u"2"_s);
}
