#pragma once

#include "meetings/MeetingRecord.h"
#include "meetings/TalkShare.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class NotesDateFormatter;

// What the meeting review window shows, as pure functions of the stored
// record and the meeting-notes state: texts, tags, states and which controls
// are there. The window's widgets only follow these.
namespace MeetingReviewModel {

// The copy buttons' tags.
inline constexpr QStringView notesTag = u"notes";
inline constexpr QStringView transcriptTag = u"transcript";

// "0 s", "42 s", "1 min", "2 min", "1 h 05 min".
QString minutesText(double seconds);
// The meeting's length in seconds; 0 when it ends before it starts.
double lengthSeconds(const MeetingRecord& record);
// "March 5, 2026 at 3:07 PM · 42 min".
QString subtitle(const MeetingRecord& record, const NotesDateFormatter& dates);
// Language, speakers, "Screen recording" (while the movie is on disk),
// "Tamso Appointments"; as written, the tags show them in capitals.
QStringList tags(const MeetingRecord& record, bool movieExists);
// The same, with the number of speakers already counted.
QStringList tags(const MeetingRecord& record, qsizetype speakerCount, bool movieExists);

struct Pill
{
    // In capitals, as shown.
    QString text;
    QColor colour;

    friend bool operator==(const Pill&, const Pill&) = default;
};
// Where the meeting stands with the meeting-notes service; the first that
// holds: reading, sending, in the dashboard, notes ready, transcript saved.
Pill pill(const MeetingRecord& record, bool analysing, bool uploading);

enum class NotesCase {
    // The notes, with "Analyse again".
    Notes,
    // Being read: the voice grid and a line.
    Reading,
    // "Analyse meeting".
    Analyse,
    // "Open Settings" to link an account.
    LinkAccount,
};
NotesCase notesCase(const MeetingRecord& record, bool analysing, bool available);
// The notes section's subtitle: none once there are notes.
std::optional<QString> notesSubtitle(const MeetingRecord& record);

struct NotesList
{
    QString title;
    QStringList items;
    // Shown in place of an empty list.
    QString emptyText;
};
// "Actions", "Objections", and "Suggestions" only when there are some.
QList<NotesList> notesLists(const MeetingAnalysis& analysis);

struct ButtonState
{
    QString title;
    bool enabled = true;

    friend bool operator==(const ButtonState&, const ButtonState&) = default;
};
// "Reading…" (disabled) while the notes are requested, else "Analyse again",
// disabled while the service is out of reach.
ButtonState analyseAgain(bool analysing, bool available);

enum class DashboardItem {
    None,
    // "Sent to Tamso" with a check mark.
    Sent,
    // "Send to Tamso dashboard" or "Sending…".
    Send,
};
// Only with a linked account.
DashboardItem dashboardItem(const MeetingRecord& record, bool signedIn);
// "Sending…" while it is sent; disabled while it is sent or read.
ButtonState sendButton(bool uploading, bool analysing);

// "Copied" while `copied` is the button's tag, else its own title.
QString copyTitle(QStringView tag, const std::optional<QString>& copied);
// What the delete question adds: the screen recording goes too while there is one.
QString deleteDetail(bool movieExists);

// “the speaker's first words” in typographic quotes; “” without a turn.
QString firstWords(const MeetingRecord& record, const QString& speaker);
// firstWords(), found as MeetingRecord::firstWords with `from` finds them:
// asked for the speakers in their order as rows are made, it goes over the
// turns once in all.
QString firstWordsFrom(const MeetingRecord& record, const QString& speaker, qsizetype& from);
struct SideTag
{
    QString text;
    QColor tint;
};
// "Your microphone" or "Call audio"; none for an undecided speaker.
std::optional<SideTag> sideTag(const MeetingRecord& record, const QString& speaker);
// Speakers "1" and "2" both there.
bool canSwap(const MeetingRecord& record);
bool canSwap(const QStringList& speakers);

struct ShareRow
{
    QString speaker;
    // The stored name, or "Speaker " and the identifier.
    QString name;
    double share = 0;
    // "13%".
    QString percent;
    // minutesText of the speaker's seconds.
    QString time;
};
QList<ShareRow> talkRatio(const MeetingRecord& record);
// The speakers of `shares`, in order. Every speaker with a turn has a share,
// in the order of MeetingRecord::speakerNumbers(): taken from the shares, the
// turns are gone over once fewer.
QStringList speakersOf(const QList<TalkShare>& shares);
// One speaker's row, made only when it shows: a meeting may have tens of thousands.
ShareRow shareRow(const TalkShare& share, const QMap<QString, QString>& names);
// The share in whole percent, halves away from zero, then "%".
QString percentText(double share);

// The transcript with the stored names in place of the labels.
QString transcript(const MeetingRecord& record);

} // namespace MeetingReviewModel
