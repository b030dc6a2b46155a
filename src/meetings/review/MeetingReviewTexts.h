/*
 * Holds the fixed wording of the meeting review window as compile-time string views, gathered in
 * one namespace. The view turns them into owned strings with toString() where it makes a label, a
 * button or a section heading. None of them has a placeholder, so whatever depends on the meeting
 * has to be joined on by the code that uses them. Entries that begin with a space are made for
 * that.
 */
#pragma once

#include <QStringView>

// The meeting review window's own texts.
namespace MeetingReviewTexts {

inline constexpr QStringView title = u"Meeting";
// Stands alone in the window: the view hides everything else once the store has no such meeting.
inline constexpr QStringView deleted = u"This meeting was deleted.";
// Our own: the store keeps the meeting in memory only until a save succeeds.
inline constexpr QStringView saveFailed =
    u"Meetings could not be saved. Tamso Rorev keeps trying; quitting now loses the latest changes.";

// The status pill.
inline constexpr QStringView reading = u"Tamso is reading…";
inline constexpr QStringView sending = u"Sending…";
inline constexpr QStringView inDashboard = u"In your dashboard";
inline constexpr QStringView notesReady = u"Notes ready";
inline constexpr QStringView transcriptSaved = u"Transcript saved";

// Tags.
inline constexpr QStringView speaker = u" speaker";
inline constexpr QStringView screenRecording = u"Screen recording";
inline constexpr QStringView appointments = u"Tamso Appointments";

// Notes.
inline constexpr QStringView notes = u"Notes";
inline constexpr QStringView notesSubtitle =
    u"A summary, what was agreed, objections and suggestions - written in the meeting's own language.";
inline constexpr QStringView actions = u"Actions";
inline constexpr QStringView noActions = u"Nothing was agreed to be done.";
inline constexpr QStringView objections = u"Objections";
inline constexpr QStringView noObjections = u"No objections were raised.";
inline constexpr QStringView suggestions = u"Suggestions";
inline constexpr QStringView readingAgain = u"Reading…";
inline constexpr QStringView analyseAgain = u"Analyse again";
inline constexpr QStringView readingExplanation = u"Tamso is reading the meeting. This takes a moment for a long one.";
inline constexpr QStringView analyse = u"Analyse meeting";
inline constexpr QStringView analyseExplanation = u"Name the speakers first and the notes use their names.";
inline constexpr QStringView openSettings = u"Open Settings";
inline constexpr QStringView linkExplanation = u"Link your Tamso account to have meetings summarised.";

// Speakers, talk ratio and transcript.
inline constexpr QStringView whoIsWho = u"Who is who";
// The view keeps this promise by making the shown text anew from the stored transcript and the
// names; it hands the store names, not text.
inline constexpr QStringView whoIsWhoSubtitle =
    u"The first thing each speaker said, and which side of the call they came through. Names replace the labels "
    u"everywhere; the transcript itself is never rewritten.";
inline constexpr QStringView yourMicrophone = u"Your microphone";
inline constexpr QStringView callAudio = u"Call audio";
inline constexpr QStringView namePlaceholder = u"Name";
// The digits are the speaker identifiers "1" and "2" that the view's swap works on, so wording and
// code have to change together.
inline constexpr QStringView swapSpeakers = u"Swap 1 and 2";
inline constexpr QStringView applyNames = u"Apply names";
inline constexpr QStringView talkRatio = u"Talk ratio";
inline constexpr QStringView transcript = u"Transcript";
// The toggle names what the next press does, so this is its title while the text is cut.
inline constexpr QStringView showEverything = u"Show everything";
inline constexpr QStringView showLess = u"Show less";
// The space in front lets a number go straight before it: 13 gives "13 percent".
inline constexpr QStringView percent = u" percent";

// The footer.
inline constexpr QStringView copyNotes = u"Copy notes";
inline constexpr QStringView copyTranscript = u"Copy transcript";
inline constexpr QStringView copied = u"Copied";
inline constexpr QStringView openRecording = u"Open recording";
inline constexpr QStringView deleteMeeting = u"Delete";
inline constexpr QStringView sentToTamso = u"Sent to Tamso";
inline constexpr QStringView sendToDashboard = u"Send to Tamso dashboard";

// Asking before a delete.
inline constexpr QStringView deleteQuestion = u"Delete this meeting?";
// Also what Escape answers, so leaving the question deletes nothing.
inline constexpr QStringView keep = u"Keep";

} // namespace MeetingReviewTexts
