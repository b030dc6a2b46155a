#pragma once

#include "core/HistoryEntry.h"
#include "history/HistoryCardContext.h"

#include <QMap>
#include <QWidget>

class QLineEdit;
class TamsoScrambleButton;

// The naming panel under a card: a field per speaker of the transcript, in the
// order they first speak, editing the model's drafts. Return saves and keeps
// the panel; "Swap 1 and 2" (only when both speak) and "Apply names" below.
class HistorySpeakerNaming final : public QWidget
{
    Q_OBJECT

public:
    HistorySpeakerNaming(const HistoryEntry& entry, HistoryCardContext context, QWidget* parent = nullptr);

    // The entry's names changed in the store; the drafts are what the fields show.
    void setEntry(const HistoryEntry& entry) { m_entry = entry; }

    QLineEdit* field(const QString& number) const { return m_fields.value(number); }
    TamsoScrambleButton* swapButton() const { return m_swap; }
    TamsoScrambleButton* applyButton() const { return m_apply; }

private:
    void showDrafts();

    HistoryEntry m_entry;
    HistoryCardContext m_context;
    QMap<QString, QLineEdit*> m_fields;
    TamsoScrambleButton* m_swap = nullptr;
    TamsoScrambleButton* m_apply = nullptr;
};
