/*
 * Holds the window's wording as compile-time views of UTF-16 literals, grouped by page. A view
 * owns nothing but refers to static storage, so it can be copied freely; toString() makes the
 * QString a widget needs, as SettingsView does for the tabs and the pill. Texts with %1 or %2 are
 * patterns to fill before they are shown, and those with an outer space are pieces to join to a
 * value. Neighbouring literals form one sentence, so a line break in the source has to keep the
 * space between two words.
 */
#pragma once

#include <QStringView>

// The settings window's texts, exactly as the user sees them.
namespace SettingsTexts {

inline constexpr QStringView windowTitle = u"Tamso Rorev";
inline constexpr QStringView title = u"Settings";

// SettingsView pairs these four with the SettingsTab values. A press on a tab reports the value
// and not the text, so rewording a label does not change which page opens. The Dictation value is
// the one labelled "Rorev".
inline constexpr QStringView dictationTab = u"Rorev";
inline constexpr QStringView meetingsTab = u"Meetings";
inline constexpr QStringView captureTab = u"Capture";
inline constexpr QStringView accountTab = u"Account";

// The three texts of the connection pill, in the order SettingsView::connectionStatus() tries
// them; exactly one shows at a time.
inline constexpr QStringView ready = u"Ready";
inline constexpr QStringView signInRequired = u"Sign in required";
inline constexpr QStringView freeDictation = u"1 free dictation";

// %1: the version found; the whole line is shown in capitals.
inline constexpr QStringView updateAvailable = u"Update %1 available";

// The Rorev page.
inline constexpr QStringView shortcutSection = u"Shortcut";
inline constexpr QStringView shortcutLabel = u"Start or stop dictation";
// Names Escape as the way out, so it has to stay in step with what the recorder accepts.
inline constexpr QStringView shortcutHelp = u"Click it, then press the new combination. Escape cancels.";
inline constexpr QStringView autoInsertTitle = u"Type into the active app in real time";
inline constexpr QStringView autoInsertDetail = u"Words land in the focused field while you speak.";
// Worded as a state, while the next text is a command: one reports access that is already there,
// the other asks for it.
inline constexpr QStringView accessibilityEnabled = u"Accessibility access enabled";
inline constexpr QStringView enableAccessibility = u"Enable Accessibility";
inline constexpr QStringView accessibilityHelp = u"Required only when Tamso types into another app.";

inline constexpr QStringView recordingSection = u"While recording";
inline constexpr QStringView caretGlowTitle = u"Mark the cursor while dictating";
// Says beforehand that some apps show no mark, so that its absence there is expected.
inline constexpr QStringView caretGlowDetail =
    u"Tints the insertion point in the app you are writing into, so you can always see where the words are "
    u"landing. Some apps do not expose their cursor position; there the mark simply does not appear.";
inline constexpr QStringView musicLabel = u"Music while dictating";
// The three choices for music. Each has its own description below, so a new choice needs a
// description as well as a label.
inline constexpr QStringView musicPause = u"Pause";
inline constexpr QStringView musicLower = u"Turn down";
inline constexpr QStringView musicKeep = u"Keep playing";
inline constexpr QStringView musicPauseDescription =
    u"Music and Spotify pause when dictation starts and play again when it ends.";
// The quarter is part of the sentence and not a placeholder, so a different lowered volume means
// rewording it. As written, a player at 80 percent is said to drop to 20.
inline constexpr QStringView musicLowerDescription = u"The player drops to a quarter of its volume while you speak "
                                                     u"and comes back up afterwards. Focus music stays on.";
inline constexpr QStringView musicKeepDescription = u"Your music is never touched.";
inline constexpr QStringView compactTitle = u"Compact recording panel";
inline constexpr QStringView compactDetail = u"Hides the live transcript strip. The panel keeps the status line and "
                                             u"the voice grid, and takes far less of the screen.";
inline constexpr QStringView panelPositionLabel = u"Panel position";
// Six is spelled out here, so it has to match the number of positions on offer.
inline constexpr QStringView panelPositionHelp =
    u"Drag the panel while recording to move it - it settles onto the nearest of these six points.";

inline constexpr QStringView languageSection = u"Language";
inline constexpr QStringView languageLockTitle = u"Language lock";
// Two descriptions for one switch. Each tells what holds in the current state, off here and on in
// the next text, and not what a press would do.
inline constexpr QStringView languageLockOff = u"The selected language is a hint; speech may still switch languages.";
inline constexpr QStringView languageLockOn = u"Strongly restricts recognition to this language.";

inline constexpr QStringView microphoneSection = u"Microphone";
inline constexpr QStringView microphoneHelp = u"Speech access is managed securely by Tamso.";
inline constexpr QStringView refresh = u"Refresh";

// The Meetings page; its texts that name the desktop are in LinuxDesktopTexts.
inline constexpr QStringView meetingsSection = u"Meetings";
inline constexpr QStringView recordMeetingNow = u"Record a meeting now";
inline constexpr QStringView recordMeetingHint = u"Or wait - Tamso asks when a call starts.";
inline constexpr QStringView stopAndReview = u"Stop and review";
// Followed by the meeting's title.
inline constexpr QStringView recordingPrefix = u"Recording ";
inline constexpr QStringView autoDetectTitle = u"Offer to record when a call starts";
inline constexpr QStringView recordScreenTitle = u"Record the screen too";
inline constexpr QStringView autoAnalyzeTitle = u"Write the notes as the meeting ends";
inline constexpr QStringView autoAnalyzeDetail =
    u"The transcript goes to Tamso's model right away: summary, what was agreed, objections and suggestions - in the "
    u"meeting's own language.";
// Names the Account tab in words, as calendarSyncUnlinked does, so renaming accountTab means
// changing both sentences.
inline constexpr QStringView autoAnalyzeUnlinked =
    u"Link your Tamso account under Account to have meetings summarised.";
inline constexpr QStringView calendarSyncTitle = u"Sync with Tamso Appointments";
// The two minutes are fixed in the wording, so a different lead time for the offers has to be
// written here too.
inline constexpr QStringView calendarSyncDetail =
    u"Meetings booked in Tamso are offered for recording two minutes before they start, and the notes can go "
    u"straight to your dashboard.";
inline constexpr QStringView calendarSyncUnlinked = u"Link your Tamso account under Account to sync booked meetings.";
inline constexpr QStringView desktopCalendarTitle = u"Watch my calendar for video meetings";
// The next booked meeting: "Next: " + who + " at " + its time.
inline constexpr QStringView nextPrefix = u"Next: ";
inline constexpr QStringView nameSeparator = u" · ";
// The spaces belong to the piece: "Next: ", "Demo", " at " and "14:00" join to "Next: Demo at
// 14:00" with nothing added between them.
inline constexpr QStringView atTime = u" at ";
// Waiting and finding nothing have separate lines, so that "not known yet" is not read as "none".
// The 24 hours in the next text are fixed wording.
inline constexpr QStringView checkingBookings = u"Checking your booked meetings…";
inline constexpr QStringView noBookings = u"No meetings booked in the next 24 hours.";
// The first of four lines about meeting time: still checking, no limit, all used and partly used.
// Only the last two take numbers; with 45 minutes used of 120, budgetUsed reads "45 of 120 free
// meeting minutes used this month."
inline constexpr QStringView checkingBudget = u"Checking your meeting time for this month…";
inline constexpr QStringView unlimitedBudget = u"Meetings are unlimited on your plan.";
// %1: the month's free minutes.
inline constexpr QStringView budgetUsedUp =
    u"Your free %1 minutes of meeting time this month are used up. Meetings continue on a paid plan.";
// %1: the minutes used, %2: the month's free minutes.
inline constexpr QStringView budgetUsed = u"%1 of %2 free meeting minutes used this month.";
inline constexpr QStringView recentMeetingsSection = u"Recent meetings";
// Follows a meeting's length in whole minutes.
inline constexpr QStringView minutesSuffix = u" MIN";
inline constexpr QStringView notesTag = u"Notes";
inline constexpr QStringView sentTag = u"Sent";
inline constexpr QStringView openMeeting = u"Open";

// The Capture page; its details that name the desktop are in LinuxDesktopTexts.
inline constexpr QStringView meetingDictationSection = u"Dictation in meetings";
// The capitals set dictating into an app apart from recording a meeting. The sentence sends the
// reader to the Meetings tab by name, so it has to follow meetingsTab.
inline constexpr QStringView meetingDictationSubtitle =
    u"For dictating INTO an app during a call. Recording a whole meeting with notes lives under Meetings.";
inline constexpr QStringView captureSystemAudioTitle = u"Capture system audio";
inline constexpr QStringView identifySpeakersTitle = u"Identify speakers";
inline constexpr QStringView identifySpeakersDetail =
    u"Adds Speaker 1, Speaker 2 and so on. Labels may settle as the conversation continues; give them names "
    u"afterwards in History.";
inline constexpr QStringView useMeetingDefaults = u"Use meeting defaults";
inline constexpr QStringView meetingDefaultsHelp = u"Keeps a local transcript and does not type into the meeting app.";
inline constexpr QStringView historySection = u"History";
inline constexpr QStringView keepHistoryTitle = u"Keep local history";
inline constexpr QStringView retentionLabel = u"Keep transcripts for";
// The four periods complete retentionLabel, as in "Keep transcripts for" and "7 days". The last of
// them is the one without a limit.
inline constexpr QStringView sevenDays = u"7 days";
inline constexpr QStringView thirtyDays = u"30 days";
inline constexpr QStringView ninetyDays = u"90 days";
inline constexpr QStringView keepForever = u"Forever";
inline constexpr QStringView openHistory = u"Open History";

// The Account page; its texts that name the desktop are in LinuxDesktopTexts.
inline constexpr QStringView statementHeadline = u"The world's most accurate realtime transcription";
inline constexpr QStringView statementBody =
    u"Clean mode has no rewrite layer between your voice and the cursor. Names, numbers and technical terms stay "
    u"in the transcript you actually said.";
// Kept apart from the footnote's sentence, so the note itself does not start with a number.
inline constexpr QStringView statementFootnoteMark = u"1";
// The figures are plain wording, not computed by the app; changing one means editing the sentence.
inline constexpr QStringView statementFootnote =
    u"One benchmarked alternative reaches 1.21% WER, but it is not realtime: it costs about 8× more and takes about "
    u"4× longer to finalize.";
inline constexpr QStringView appSection = u"App";
inline constexpr QStringView launchAtLoginTitle = u"Launch at login";
inline constexpr QStringView startHiddenTitle = u"Start hidden";
inline constexpr QStringView startHiddenDetail = u"No window when the app starts - just the shortcut, ready.";
inline constexpr QStringView closeMinimisesTitle = u"Close minimises the window";
// %1: the version, %2: the build number.
inline constexpr QStringView version = u"Version %1 (%2)";
// Written for a version or build number the build did not set.
inline constexpr QStringView unknownVersion = u"?";
// %1: the version found.
inline constexpr QStringView updateTo = u"Update to %1";
// The command, followed by the wording for a check under way. The ellipsis is one character and
// not three dots, here as in the other waiting texts.
inline constexpr QStringView checkForUpdates = u"Check for updates";
inline constexpr QStringView checking = u"Checking…";
inline constexpr QStringView accountSection = u"Tamso account";
inline constexpr QStringView linked = u"Linked";
inline constexpr QStringView unlink = u"Unlink";
// Two invitations to the same account: this one suggests a dictation before linking, the next goes
// straight to the link.
inline constexpr QStringView tryFirstInvitation =
    u"Try one dictation first. A free account makes it near-unlimited - free, forever.";
inline constexpr QStringView linkInvitation =
    u"Link a free Tamso account for near-unlimited dictation - free, forever.";
// Linking an account and creating one are separate actions with separate labels; the text between
// them is for a link under way.
inline constexpr QStringView connectAccount = u"Connect Tamso account";
inline constexpr QStringView connecting = u"Connecting…";
inline constexpr QStringView createAccount = u"Create free account";

} // namespace SettingsTexts
