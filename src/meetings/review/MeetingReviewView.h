#pragma once

#include "meetings/MeetingRecord.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QMap>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ClampedPlainText;
class Clipboard;
class Clock;
class ElidedLabel;
class MeetingIntelligence;
class MeetingStore;
class NotesDateFormatter;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QRandomGenerator;
class QVBoxLayout;
class RowPages;
class TamsoAccountStore;
class TamsoButton;
class TamsoScrambleButton;
class TamsoScrollView;

// One stored meeting in the review window: header with title, date, length,
// tags and where it stands with the meeting-notes service; the notes; who is
// who; the talk ratio; the transcript; and a footer to copy, open the movie,
// send to the dashboard and delete. It keeps no copy of the meeting: every
// change of the store or the notes state shows at once, in place, so a name
// being typed keeps its text and focus and the scroll stays where it is. A
// new view is made for every meeting shown: drafts, the transcript toggle and
// "Copied" start afresh.
class MeetingReviewView final : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        MeetingStore& store;
        MeetingIntelligence& intelligence;
        const TamsoAccountStore& account;
        Clipboard& clipboard;
        const Clock& clock;
        Scheduler& scheduler;
        QRandomGenerator& random;
        const NotesDateFormatter& dates;
        // Shows the account page of the settings window and gives that window; null when there is none.
        std::function<QWidget*()> accountSettings;
        // Opens a movie in the user's video player; fire and forget.
        std::function<void(const QString& path)> openFile;
        // Asks before a delete, with `detail` under the question; true for "Delete".
        std::function<bool(QWidget* parent, const QString& detail)> confirmDelete = askBeforeDeleting;
    };

    static constexpr Scheduler::Duration copiedFor {1400};
    static constexpr int transcriptLines = 12;
    static constexpr int talkRatioCells = 36;
    static constexpr int textWidth = 620;

    MeetingReviewView(Dependencies dependencies, const QUuid& meetingId, QWidget* parent = nullptr);
    ~MeetingReviewView() override;

    // A warning that asks "Delete this meeting?" with "Delete" and "Keep"
    // (Escape keeps); true for "Delete".
    static bool askBeforeDeleting(QWidget* parent, const QString& detail);

    const QUuid& meetingId() const { return m_meetingId; }
    // The record as the store holds it now; none once deleted.
    std::optional<MeetingRecord> record() const;

    // Follows the store and the notes state; also when the window comes
    // forward, for a movie removed meanwhile.
    void refresh();

    // The controls and texts, as the user meets them.
    QLabel* deletedLine() const { return m_deleted; }
    QLabel* saveFailedLine() const { return m_saveFailed; }
    QWidget* header() const { return m_header; }
    QString subtitleText() const;
    QStringList tagTexts() const;
    QString pillText() const;
    QLabel* errorLine() const { return m_errorText; }
    QWidget* notesSection() const { return m_notes; }
    TamsoScrollView* scrollView() const { return m_scroll; }
    // A speaker's name field, once its row is made: rows are made as they come near the view.
    QLineEdit* nameField(const QString& speaker) const { return m_nameFields.value(speaker); }
    // The rows of "Who is who" and of the talk ratio; null without speakers.
    RowPages* speakerRows() const { return m_speakerRows; }
    RowPages* talkRatioRows() const { return m_talkRatioRows; }
    TamsoScrambleButton* swapButton() const { return m_swap; }
    TamsoScrambleButton* applyButton() const { return m_apply; }
    QWidget* talkRatioSection() const { return m_talkRatio; }
    ClampedPlainText* transcriptText() const { return m_transcript; }
    TamsoScrambleButton* transcriptToggle() const { return m_transcriptToggle; }
    TamsoScrambleButton* copyNotesButton() const { return m_copyNotes; }
    TamsoScrambleButton* copyTranscriptButton() const { return m_copyTranscript; }
    TamsoScrambleButton* openRecordingButton() const { return m_openRecording; }
    TamsoButton* deleteButton() const { return m_delete; }
    QWidget* sentMark() const { return m_sent; }
    TamsoButton* sendButton() const { return m_send; }

    const QMap<QString, QString>& drafts() const { return m_drafts; }

    // What the controls do.
    void copy(const QString& text, QStringView tag);
    void applyNames();
    void swapSpeakers();
    void toggleTranscript();
    void openRecording();
    void confirmDelete();
    void openSettings();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown;

    QWidget* makeHeader(const MeetingRecord& record);
    QWidget* makeErrorRow();
    QWidget* makeNotes(const MeetingRecord& record);
    QWidget* makeSpeakers(const MeetingRecord& record, const QStringList& speakers);
    QWidget* makeTalkRatio(const QStringList& speakers);
    QWidget* makeTranscript();
    QWidget* makeFooter();
    // Puts `replacement` where `current` stands in `layout`, and deletes `current`.
    void replace(QBoxLayout& layout, QWidget*& current, QWidget* replacement);
    void followFooter(const MeetingRecord& record);
    void setCopied(std::optional<QString> tag);
    bool movieExists(const MeetingRecord& record) const;

    Dependencies m_dependencies;
    const QUuid m_meetingId;
    QMap<QString, QString> m_drafts;
    bool m_showsWholeTranscript = false;
    std::optional<QString> m_copied;
    std::vector<std::unique_ptr<ScheduledTask>> m_copyResets;
    // What the sections were last made from, so that only what changed is made again.
    std::unique_ptr<Shown> m_shown;

    QVBoxLayout* m_page = nullptr;
    QLabel* m_deleted = nullptr;
    QWidget* m_meeting = nullptr;
    QVBoxLayout* m_meetingColumn = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_saveFailed = nullptr;
    TamsoScrollView* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_notes = nullptr;
    QWidget* m_speakers = nullptr;
    RowPages* m_speakerRows = nullptr;
    QHash<QString, QLineEdit*> m_nameFields;
    TamsoScrambleButton* m_swap = nullptr;
    TamsoScrambleButton* m_apply = nullptr;
    QWidget* m_talkRatio = nullptr;
    RowPages* m_talkRatioRows = nullptr;
    // The name of each talk-ratio row made, in order.
    QList<ElidedLabel*> m_talkNames;
    QWidget* m_transcriptSection = nullptr;
    ClampedPlainText* m_transcript = nullptr;
    TamsoScrambleButton* m_transcriptToggle = nullptr;
    TamsoScrambleButton* m_copyNotes = nullptr;
    TamsoScrambleButton* m_copyTranscript = nullptr;
    TamsoScrambleButton* m_openRecording = nullptr;
    TamsoButton* m_delete = nullptr;
    QWidget* m_sent = nullptr;
    TamsoButton* m_send = nullptr;
};
