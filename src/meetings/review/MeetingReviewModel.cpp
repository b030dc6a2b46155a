/*
 * Turns a meeting record and a few state flags into the texts, colours and button states of a
 * review. The functions keep nothing between calls, so a caller asks again after the record or a
 * flag changes. The overloads taking a speaker count or list do the work, and those taking only
 * the record derive that value and forward it. Talk shares become rows through shareRow(), which
 * formats them with percentText() and minutesText().
 */
#include "meetings/review/MeetingReviewModel.h"

#include "core/LinuxDesktopTexts.h"
#include "core/SupportedLanguage.h"
#include "design/TamsoPalette.h"
#include "meetings/MeetingTalkRatio.h"
#include "meetings/NotesDateFormatter.h"
#include "meetings/SpeakerLabels.h"
#include "meetings/review/MeetingReviewTexts.h"
#include "meetings/review/PixelBar.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace MeetingReviewModel {

namespace {

// How much of a speaker's first turn the review shows.
constexpr qsizetype firstWordsLength = 90;

// Halves away from zero, and nothing that no long long holds.
long long rounded(double value)
{
    // llround has no defined result for NaN or an infinity, so these give 0. The clamp keeps the
    // rest within a long long; 2.5 gives 3 and -2.5 gives -3.
    if (!std::isfinite(value))
        return 0;
    return std::llround(std::clamp(value, -1e15, 1e15));
}

} // namespace

QString minutesText(double seconds)
{
    const long long minutes = rounded(seconds / 60);
    // Written as a negation so that NaN also lands here and reads "0 s". A negative length is
    // raised to 0 as well.
    if (!(seconds >= 60))
        return QString::number(std::max(0LL, rounded(seconds))) + u" s"_s;
    // Tests the rounded minutes: 3570 seconds are 59.5 minutes, which round to 60 and read "1 h 00
    // min" instead of "60 min". 90 seconds read "2 min".
    if (minutes > 59)
        return QString::asprintf("%lld h %02lld min", minutes / 60, minutes % 60);
    return QString::number(minutes) + u" min"_s;
}

double lengthSeconds(const MeetingRecord& record)
{
    // A record that ends before it starts has length 0. Dividing by 1000.0 keeps fractions, so
    // 1500 ms are 1.5 seconds.
    return std::max<double>(0, record.startedAt.msecsTo(record.endedAt) / 1000.0);
}

QString subtitle(const MeetingRecord& record, const NotesDateFormatter& dates)
{
    return dates.format(record.startedAt) + u" · "_s + minutesText(lengthSeconds(record));
}

QStringList tags(const MeetingRecord& record, bool movieExists)
{
    return tags(record, record.speakerNumbers().size(), movieExists);
}

QStringList tags(const MeetingRecord& record, qsizetype speakerCount, bool movieExists)
{
    QStringList result;
    if (record.languageCode) {
        const std::optional<SupportedLanguage> language = SupportedLanguage::find(*record.languageCode);
        // A code the language table does not know is shown as it stands, so the tag is not lost.
        result << (language ? language->name.toString() : *record.languageCode);
    }
    if (speakerCount > 0)
        result << QString::number(speakerCount) + MeetingReviewTexts::speaker.toString()
                      + (speakerCount == 1 ? u""_s : u"s"_s);
    // A path in the record is not enough: the caller has to report that the movie is still there.
    if (record.recordingPath && movieExists)
        result << MeetingReviewTexts::screenRecording.toString();
    if (record.calendarMeetingID)
        result << MeetingReviewTexts::appointments.toString();
    return result;
}

// The first match wins. Running work comes before any saved state, then the later stage before the
// earlier: a record both analysed and uploaded reads as in the dashboard, and while it is analysed
// again it reads as being read.
Pill pill(const MeetingRecord& record, bool analysing, bool uploading)
{
    const auto made = [](QStringView text, const QColor& colour) {
        return Pill {text.toString().toUpper(), colour};
    };
    if (analysing)
        return made(MeetingReviewTexts::reading, TamsoPalette::honeyInk());
    if (uploading)
        return made(MeetingReviewTexts::sending, TamsoPalette::honeyInk());
    if (record.uploadedAt)
        return made(MeetingReviewTexts::inDashboard, TamsoPalette::forest());
    if (record.analysis)
        return made(MeetingReviewTexts::notesReady, TamsoPalette::forest());
    return made(MeetingReviewTexts::transcriptSaved, TamsoPalette::alpha56());
}

// Unlike pill(), finished notes come before a running analysis, so the old notes stay in view
// while the meeting is read again. Availability counts only when there are no notes and no run.
NotesCase notesCase(const MeetingRecord& record, bool analysing, bool available)
{
    if (record.analysis)
        return NotesCase::Notes;
    if (analysing)
        return NotesCase::Reading;
    return available ? NotesCase::Analyse : NotesCase::LinkAccount;
}

std::optional<QString> notesSubtitle(const MeetingRecord& record)
{
    if (record.analysis)
        return std::nullopt;
    return MeetingReviewTexts::notesSubtitle.toString();
}

QList<NotesList> notesLists(const MeetingAnalysis& analysis)
{
    // The first two lists are present even when empty and bring a text for that case. Suggestions
    // are added only when there are some, so their empty text is blank.
    QList<NotesList> lists {
        {MeetingReviewTexts::actions.toString(), analysis.actions, MeetingReviewTexts::noActions.toString()},
        {MeetingReviewTexts::objections.toString(), analysis.objections, MeetingReviewTexts::noObjections.toString()},
    };
    if (!analysis.suggestions.isEmpty())
        lists.append({MeetingReviewTexts::suggestions.toString(), analysis.suggestions, QString()});
    return lists;
}

// While an analysis runs the button is disabled whatever the availability, which prevents starting
// a second one from it.
ButtonState analyseAgain(bool analysing, bool available)
{
    if (analysing)
        return {MeetingReviewTexts::readingAgain.toString(), false};
    return {MeetingReviewTexts::analyseAgain.toString(), available};
}

DashboardItem dashboardItem(const MeetingRecord& record, bool signedIn)
{
    if (!signedIn)
        return DashboardItem::None;
    return record.uploadedAt ? DashboardItem::Sent : DashboardItem::Send;
}

// Either activity disables the button, but only an upload changes its label: during an analysis it
// still offers to send.
ButtonState sendButton(bool uploading, bool analysing)
{
    return {(uploading ? MeetingReviewTexts::sending : MeetingReviewTexts::sendToDashboard).toString(),
            !uploading && !analysing};
}

// `copied` holds the tag of the text copied last, so only the matching button confirms. A tag
// other than notesTag gets the transcript's title.
QString copyTitle(QStringView tag, const std::optional<QString>& copied)
{
    if (copied && *copied == tag)
        return MeetingReviewTexts::copied.toString();
    return (tag == notesTag ? MeetingReviewTexts::copyNotes : MeetingReviewTexts::copyTranscript).toString();
}

QString deleteDetail(bool movieExists)
{
    return (movieExists ? LinuxDesktopTexts::meetingDeletedWithRecording : LinuxDesktopTexts::meetingDeleted)
        .onLinux.toString();
}

QString firstWords(const MeetingRecord& record, const QString& speaker)
{
    return u"“"_s + record.firstWords(speaker, firstWordsLength) + u"”"_s;
}

QString firstWordsFrom(const MeetingRecord& record, const QString& speaker, qsizetype& from)
{
    return u"“"_s + record.firstWords(speaker, firstWordsLength, from) + u"”"_s;
}

// No tag without recorded sources or for a speaker missing from them. A source other than the
// microphone counts as call audio.
std::optional<SideTag> sideTag(const MeetingRecord& record, const QString& speaker)
{
    if (!record.speakerSources)
        return std::nullopt;
    const auto source = record.speakerSources->constFind(speaker);
    if (source == record.speakerSources->cend())
        return std::nullopt;
    if (*source == SpeakerSource::Microphone)
        return SideTag {MeetingReviewTexts::yourMicrophone.toString(), TamsoPalette::forest()};
    return SideTag {MeetingReviewTexts::callAudio.toString(), TamsoPalette::alpha56()};
}

bool canSwap(const MeetingRecord& record)
{
    return canSwap(record.speakerNumbers());
}

// Both numbers have to be present: speakers 1 and 3 cannot be swapped.
bool canSwap(const QStringList& speakers)
{
    return speakers.contains(u"1"_s) && speakers.contains(u"2"_s);
}

QList<ShareRow> talkRatio(const MeetingRecord& record)
{
    QList<ShareRow> rows;
    for (const TalkShare& share : MeetingTalkRatio::shares(record.segments))
        rows.append(shareRow(share, record.speakerNames));
    return rows;
}

// Keeps the order of the shares and gives the kind of list canSwap() takes, so shares already
// computed can serve for both.
QStringList speakersOf(const QList<TalkShare>& shares)
{
    QStringList speakers;
    speakers.reserve(shares.size());
    for (const TalkShare& share : shares)
        speakers.append(share.speaker);
    return speakers;
}

// Carries the speaker's key beside the display name, and the raw share beside its text, so a row
// can still be matched and drawn after a rename.
ShareRow shareRow(const TalkShare& share, const QMap<QString, QString>& names)
{
    return {share.speaker, SpeakerLabels::name(share.speaker, names), share.share, percentText(share.share),
            minutesText(share.seconds)};
}

QString percentText(double share)
{
    return QString::number(PixelBar::percent(share)) + u"%"_s;
}

QString transcript(const MeetingRecord& record)
{
    // Names are put in on each call and the record's own transcript stays as it was, so a changed
    // name shows the next time the text is asked for.
    return SpeakerLabels::apply(record.speakerNames, record.transcript);
}

} // namespace MeetingReviewModel
