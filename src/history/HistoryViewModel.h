#pragma once

#include "core/HistoryEntry.h"
#include "history/HistorySearch.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class Clipboard;
class HistoryStore;
class ScheduledTask;
class Scheduler;

// What the history window shows and does, apart from drawing: the search and
// the entries it leaves, the header's count, copying with its short
// confirmation, deleting, and the one open speaker-naming panel with its
// unsaved names. It lives as long as the window, so closing the window keeps
// all of it. Setters notify on every assignment. Main thread only.
class HistoryViewModel final : public QObject
{
    Q_OBJECT

public:
    using Names = QMap<QString, QString>;

    static constexpr std::chrono::milliseconds copiedDuration {1400};

    HistoryViewModel(HistoryStore& history, Clipboard& clipboard, Scheduler& scheduler, QObject* parent = nullptr);
    ~HistoryViewModel() override;

    HistoryStore& history() const { return m_history; }

    // The text of the search field, as typed.
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    // The entries the list shows, newest first; follows the search and the store.
    const QList<HistoryEntry>& visible() const { return m_visible; }
    // The number of all kept entries, whatever the search: "12 kept".
    QString countLine() const;
    // Both follow the store alone, never the search.
    bool showsDeleteAll() const;
    bool showsEmptyState() const;
    // The line in place of the list when the search leaves nothing; empty otherwise.
    QString missLine() const;

    // The text a card shows and copies: the transcript with its speakers' names.
    static QString shownText(const HistoryEntry& entry);

    // The entry whose copy button shows "Copied".
    std::optional<QUuid> copiedID() const { return m_copiedID; }
    void setCopiedID(std::optional<QUuid> id);
    // The card's copy button: the whole text to the clipboard, and "Copied" on
    // that card until 1.4 s later, unless another card's copy took it over.
    void copy(const HistoryEntry& entry);
    // The card's context menu: the clipboard only, no confirmation.
    void copyWithoutConfirmation(const HistoryEntry& entry);

    // Drop every entry with that id, or all, and save. No confirmation, no undo.
    void remove(const QUuid& id);
    void removeAll();

    // The entry whose naming panel is open; at most one is.
    std::optional<QUuid> namingID() const { return m_namingID; }
    void setNamingID(std::optional<QUuid> id);
    // The names being edited in the open panel, by speaker number.
    const Names& drafts() const { return m_drafts; }
    void setDrafts(Names drafts);
    QString draft(const QString& number) const { return m_drafts.value(number); }
    // An emptied field keeps its key with the empty text.
    void setDraft(const QString& number, const QString& name);

    // "Name speakers" loads the entry's stored names and opens its panel
    // (closing any other, whose edits are lost); "Done" closes it unsaved.
    void toggleNaming(const HistoryEntry& entry);
    // Return in a name field: save the drafts, keep the panel.
    void submitNames(const HistoryEntry& entry);
    // Speakers 1 and 2 trade names (a blank one counts as its label), then save.
    void swapSpeakers(const HistoryEntry& entry);
    // Save the drafts and close the panel.
    void applyNames(const HistoryEntry& entry);
    // The transcript has a label for speaker 1 and one for speaker 2.
    static bool canSwapSpeakers(const HistoryEntry& entry);

signals:
    void searchChanged();
    void visibleChanged();
    void copiedIDChanged();
    void namingIDChanged();
    void draftsChanged();

private:
    void followStore();
    void refresh();

    HistoryStore& m_history;
    Clipboard& m_clipboard;
    Scheduler& m_scheduler;
    QString m_search;
    QString m_query;
    HistorySearch m_searchable;
    QList<HistoryEntry> m_visible;
    std::optional<QUuid> m_copiedID;
    // One per copy press; each clears only its own entry's confirmation.
    std::vector<std::unique_ptr<ScheduledTask>> m_copiedClears;
    std::optional<QUuid> m_namingID;
    Names m_drafts;
};
