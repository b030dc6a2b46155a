#pragma once

#include "core/HistoryEntry.h"
#include "history/HistoryCardContext.h"

#include <QStringList>
#include <QWidget>

class HistoryGlyphButton;
class HistorySpeakerNaming;
class ClampedPlainText;
class QBoxLayout;
class QLabel;
class QMenu;
class TamsoButton;

// One kept dictation in the history window: its date, copy and delete buttons,
// the transcript with the speakers' names, its tags, and the naming panel while
// that is open. A right click offers "Copy" (without the confirmation) and
// "Delete".
class HistoryEntryCard final : public QWidget
{
    Q_OBJECT

public:
    // A kept transcript shows at most this many lines.
    static constexpr int transcriptLines = 8;
    HistoryEntryCard(const HistoryEntry& entry, HistoryCardContext context, QWidget* parent = nullptr);
    ~HistoryEntryCard() override;

    const HistoryEntry& entry() const { return m_entry; }
    // The same entry as the store now holds it (its names may have changed).
    // Only what changed is redrawn, so a selection in the transcript survives.
    void setEntry(const HistoryEntry& entry);

    QString dateLine() const;
    ClampedPlainText* transcript() const { return m_transcript; }
    HistoryGlyphButton* copyButton() const { return m_copy; }
    HistoryGlyphButton* deleteButton() const { return m_delete; }
    // "Name speakers" or "Done"; null when the transcript has no speaker labels.
    TamsoButton* namingButton() const { return m_namingButton; }
    // The open naming panel, else null.
    HistorySpeakerNaming* naming() const { return m_naming; }
    // The tags' texts as given (the tags show them in capitals).
    QStringList tags() const;
    QMenu* contextMenu() const { return m_menu; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The entry's creation time as the card's date line.
    QString formattedDate() const;
    void buildTags();
    void followCopied();
    void followNaming();

    HistoryEntry m_entry;
    HistoryCardContext m_context;
    QLabel* m_date = nullptr;
    HistoryGlyphButton* m_copy = nullptr;
    HistoryGlyphButton* m_delete = nullptr;
    ClampedPlainText* m_transcript = nullptr;
    QWidget* m_tagRow = nullptr;
    QBoxLayout* m_tagLayout = nullptr;
    QList<QLabel*> m_tags;
    TamsoButton* m_namingButton = nullptr;
    QBoxLayout* m_column = nullptr;
    HistorySpeakerNaming* m_naming = nullptr;
    QMenu* m_menu = nullptr;
};
