/*
 * Pairs each macOS wording with the one for a Linux desktop, as compile-time constants that need
 * no set-up. Code can name a pair directly or go through the array at the end, which holds copies
 * of the pairs except for the key names and shortcutPrompt. Editing a constant changes its copy
 * too, but a new constant reaches the array only when it is added there by hand.
 */
#pragma once

#include <QStringView>

#include <array>

// A text of the app as first written for macOS, and what it says on a Linux desktop.
struct LinuxDesktopText
{
    // Both members are views and own nothing. Here they look at string literals, which last as
    // long as the program; a pair made from a temporary QString would be left dangling.
    QStringView original;
    // Differs from the original in every pair below, since a text that suits both systems needs no
    // pair.
    QStringView onLinux;
};

// The texts that, as first written, send the user to a place or action that exists
// only on macOS, each with a wording that says what to do here. Every other text of
// the app stays exactly as written. The README lists this table.
namespace LinuxDesktopTexts {

// The Linux wording leads to the app's own settings instead of the system's. The path is written
// with →, while calendarDeclined uses ›, so an exact comparison has to keep the two signs apart.
inline constexpr LinuxDesktopText accessibilityMissing {
    u"Allow Tamso Rorev in System Settings → Privacy & Security → Accessibility.",
    u"Turn on Accessibility in Tamso Rorev's settings (Settings → Rorev → Enable Accessibility).",
};
// Only the first possible holder of the shortcut changes: a desktop environment can have claimed a
// key combination just as macOS can.
inline constexpr LinuxDesktopText shortcutUnavailable {
    u"This shortcut is already used by macOS or another app. Choose another one.",
    u"This shortcut is already used by the desktop or another app. Choose another one.",
};
// Just the word for the machine changes, yet the pair holds the whole sentence. Replacing "Mac"
// wherever it occurs would not do: launchAtLoginDetail and desktopCalendarDetail need their
// sentences reworded.
inline constexpr LinuxDesktopText speechAccessMissing {
    u"Speech access is not configured for this Mac.",
    u"Speech access is not configured for this computer.",
};
// The remedy is the same on both systems, so the second sentence is left alone.
inline constexpr LinuxDesktopText accessRevoked {
    u"This Mac's access was revoked. Reconnect your Tamso account in Settings.",
    u"This computer's access was revoked. Reconnect your Tamso account in Settings.",
};

// The macOS advice is about a permission. The Linux one names the sound server instead, because
// system audio is taken from there.
inline constexpr LinuxDesktopText systemAudioUnavailable {
    u"System audio could not start. Allow Screen & System Audio Recording, then try again.",
    u"System audio could not start. Check that the sound server (PulseAudio or PipeWire) is running, then try again.",
};

// Adjacent literals are joined with nothing between them, so the space that ends the first piece
// is needed: without it the text would read "tryagain". The same holds for the other split texts.
inline constexpr LinuxDesktopText screenRecordingUnavailable {
    u"Screen recording could not start. Allow Screen & System Audio Recording, then try again.",
    u"Screen recording could not start. Check that the desktop runs on an X display that can be captured, then try "
    u"again.",
};

// Differs from meetingDeleted by naming the screen recording as well. They are two full sentences,
// so neither has to be put together from parts.
inline constexpr LinuxDesktopText meetingDeletedWithRecording {
    u"The transcript, notes and the screen recording are removed from this Mac.",
    u"The transcript, notes and the screen recording are removed from this computer.",
};
// Says nothing of a screen recording, so it suits only a meeting that has none to remove.
inline constexpr LinuxDesktopText meetingDeleted {
    u"The transcript and notes are removed from this Mac.",
    u"The transcript and notes are removed from this computer.",
};

// The meeting detector's offers. %1 and %2 of the calendar's: the start and the service.
inline constexpr LinuxDesktopText callOfferDetail {
    u"Record this meeting? Tamso listens on this Mac and separates the speakers - it does not join the call.",
    u"Record this meeting? Tamso listens on this computer and separates the speakers - it does not join the call.",
};
// Both wordings must keep %1 and %2, or a value passed to arg() has no place to go. With 10:00 and
// Zoom either one begins "In your calendar for 10:00 with a Zoom link."
inline constexpr LinuxDesktopText calendarOfferDetail {
    u"In your calendar for %1 with a %2 link. Record it here? Tamso listens on this Mac - it does not join the call.",
    u"In your calendar for %1 with a %2 link. Record it here? Tamso listens on this computer - it does not join the "
    u"call.",
};

// The settings window's Capture and Account pages.
inline constexpr LinuxDesktopText captureSystemAudioDetail {
    u"Includes meeting audio from other apps. macOS asks for System Audio Recording access the first time.",
    u"Includes meeting audio from other apps, taken from what this computer plays.",
};
// The promise that audio is never saved stands in the same words on both systems; only the place
// where transcripts are kept is renamed.
inline constexpr LinuxDesktopText keepHistoryDetail {
    u"Transcripts are stored only on this Mac. Audio is never saved.",
    u"Transcripts are stored only on this computer. Audio is never saved.",
};
// Ties the start to logging in, not to the machine starting, so the sentence also holds for a
// computer that is on with nobody logged in.
inline constexpr LinuxDesktopText launchAtLoginDetail {
    u"Tamso Rorev starts when the Mac does, ready on the shortcut.",
    u"Tamso Rorev starts when you log in, ready on the shortcut.",
};
// The Dock belongs to macOS, so the wording names the effect on the window, which can be
// understood whatever panel or dock a desktop has.
inline constexpr LinuxDesktopText closeMinimisesDetail {
    u"The close button keeps Settings in the Dock instead of closing it.",
    u"The close button minimises Settings instead of closing it.",
};
// The first sentence is the whole of privateAccess in both wordings, so a change to one belongs in
// the other too.
inline constexpr LinuxDesktopText privateAccessInvitation {
    u"This Mac already has private Tamso access. Link your account and dictation stays near-unlimited - free, "
    u"forever.",
    u"This computer already has private Tamso access. Link your account and dictation stays near-unlimited - free, "
    u"forever.",
};
// Speaks of dictation alone, whereas linkedAccountIncludes also lists meeting notes and the
// appointments sync.
inline constexpr LinuxDesktopText accountLinkedNote {
    u"Near-unlimited dictation is active on this Mac.",
    u"Near-unlimited dictation is active on this computer.",
};

// The settings window's Meetings page. Screen recordings go to the XDG videos folder.
inline constexpr LinuxDesktopText meetingsSubtitle {
    u"Tamso listens to the meeting on this Mac - your microphone and the other side - and keeps the speakers apart. "
    u"It never joins the call.",
    u"Tamso listens to the meeting on this computer - your microphone and the other side - and keeps the speakers "
    u"apart. It never joins the call.",
};
// FaceTime has no Linux client, so it is never seen and not promised.
inline constexpr LinuxDesktopText autoDetectDetail {
    u"When a Zoom, Teams, FaceTime, Slack huddle or Google Meet window has the microphone, a small question appears "
    u"at the top of the screen. A chat in Slack is not a call. Nothing records until you say yes.",
    u"When a Zoom, Teams, Slack huddle or Google Meet window has the microphone, a small question appears at the top "
    u"of the screen. A chat in Slack is not a call. Nothing records until you say yes.",
};
// "Videos" is the usual English name of the XDG videos folder. The text is fixed, so it says
// Videos even where the user's folder has another name.
inline constexpr LinuxDesktopText recordScreenDetail {
    u"Saves a video with the meeting's audio to Movies › Tamso Rorev. Off, only the transcript and notes are kept.",
    u"Saves a video with the meeting's audio to Videos › Tamso Rorev. Off, only the transcript and notes are kept.",
};
// The cause changes along with the remedy: instead of a refused permission, the app could not read
// any calendars, so the user is told to add them to a calendar program.
inline constexpr LinuxDesktopText calendarDeclined {
    u"Calendar access was declined. Allow Tamso Rorev under System Settings › Privacy & Security › Calendars, then "
    u"turn this on again.",
    u"Tamso Rorev cannot read your calendars. Add them to your desktop's calendar (GNOME Calendar or Evolution), then "
    u"turn this on again.",
};
// Leaves the calendar program unnamed. calendarDeclined names GNOME Calendar and Evolution,
// because there the user has to open one.
inline constexpr LinuxDesktopText desktopCalendarDetail {
    u"Events with a Google Meet, Zoom or Teams link are offered for recording as they start - from any calendar the "
    u"Mac's Calendar app knows (Google, Outlook, iCloud). Tamso only reads; it never changes an event.",
    u"Events with a Google Meet, Zoom or Teams link are offered for recording as they start - from any calendar your "
    u"desktop's calendar knows (Google, Outlook, iCloud). Tamso only reads; it never changes an event.",
};
// Makes a promise about where data stays, as keepHistoryDetail and meetingNotesStayHere do, so a
// change in storage would touch all three.
inline constexpr LinuxDesktopText nothingRecorded {
    u"Nothing recorded yet. Meetings appear here with their notes, and stay on this Mac until you delete them.",
    u"Nothing recorded yet. Meetings appear here with their notes, and stay on this computer until you delete them.",
};

// The Account page's update line before any check. The app has no menu bar: its
// menu is the tray's. A build without an update feed is updated like every
// other program of the system, by its package manager.
inline constexpr LinuxDesktopText updatesFromTheMenu {
    u"Updates install from here and from the menu bar.",
    u"Updates install from here and from the tray menu.",
};
// Has the same original as updatesFromTheMenu, so the original alone cannot tell them apart and
// the code has to choose by the kind of build. A search of the array from its start meets
// updatesFromTheMenu first.
inline constexpr LinuxDesktopText updatesByPackageManager {
    u"Updates install from here and from the menu bar.",
    u"This build is updated by your system's package manager.",
};

// Shortcuts as a Linux desktop names their keys; the stored shortcut keeps its codes and masks.
inline constexpr LinuxDesktopText controlKey {u"⌃", u"Ctrl"};
inline constexpr LinuxDesktopText optionKey {u"⌥", u"Alt"};
// Symbols can stand side by side, as in ⌃⇧, but words cannot: "CtrlShift" is hard to read. The
// pairs hold no separator, so code that joins key names has to supply one.
inline constexpr LinuxDesktopText shiftKey {u"⇧", u"Shift"};
// Super is the common Linux name of the modifier key that carries a logo on many keyboards.
inline constexpr LinuxDesktopText commandKey {u"⌘", u"Super"};
// Keys with a side have pairs of their own, with the side first in both wordings, so each name is
// matched whole and no symbol has to be replaced inside it.
inline constexpr LinuxDesktopText rightCommandKey {u"Right ⌘", u"Right Super"};
inline constexpr LinuxDesktopText leftCommandKey {u"Left ⌘", u"Left Super"};
inline constexpr LinuxDesktopText leftShiftKey {u"Left ⇧", u"Left Shift"};
inline constexpr LinuxDesktopText capsLockKey {u"⇪", u"Caps Lock"};
inline constexpr LinuxDesktopText leftOptionKey {u"Left ⌥", u"Left Alt"};
inline constexpr LinuxDesktopText leftControlKey {u"Left ⌃", u"Left Ctrl"};
inline constexpr LinuxDesktopText rightShiftKey {u"Right ⇧", u"Right Shift"};
inline constexpr LinuxDesktopText rightOptionKey {u"Right ⌥", u"Right Alt"};
inline constexpr LinuxDesktopText rightControlKey {u"Right ⌃", u"Right Ctrl"};
// X11 keyboards do not report fn.
inline constexpr LinuxDesktopText shortcutPrompt {u"Press a key, fn or a mouse button…",
                                                  u"Press a key or a mouse button…"};

// Onboarding's permissions page. Where the program lies decides no permission
// here, so the first of its help texts never shows; it keeps a wording all the same.
inline constexpr LinuxDesktopText setUpTitle {u"Set up your Mac", u"Set up your computer"};
// Leaves out fn for the reason given at shortcutPrompt, and calls the example key what
// rightCommandKey calls it; the two names have to stay the same.
inline constexpr LinuxDesktopText shortcutHelp {
    u"Click it, then press a key combination, a single key like fn or Right ⌘, or a spare mouse button.",
    u"Click it, then press a key combination, a single key like Right Super, or a spare mouse button.",
};
inline constexpr LinuxDesktopText moveToInstalledCopy {
    u"Move Tamso to Applications before granting access, so macOS recognizes the installed copy.",
    u"Start Tamso Rorev from its installed copy before granting access, so the desktop recognizes it.",
};
// macOS lists each app by name, while the Linux wording describes one switch for the whole
// desktop, so the app is not mentioned in it.
inline constexpr LinuxDesktopText accessibilityListHelp {
    u"Turn on Tamso Rorev in the Accessibility list, then come back - the tick appears by itself.",
    u"Turn on your desktop's accessibility support (assistive technologies), then come back - the tick appears by "
    u"itself.",
};
// Gives no path, because each desktop arranges its settings in its own way.
inline constexpr LinuxDesktopText permissionsHelp {
    u"Permissions stay under your control in System Settings → Privacy & Security.",
    u"Permissions stay under your control in your desktop's settings.",
};

// Onboarding's account and meetings pages.
inline constexpr LinuxDesktopText privateAccess {
    u"This Mac already has private Tamso access.",
    u"This computer already has private Tamso access.",
};
inline constexpr LinuxDesktopText linkedAccountIncludes {
    u"Near-unlimited dictation, meeting notes and Tamso Appointments sync are on for this Mac.",
    u"Near-unlimited dictation, meeting notes and Tamso Appointments sync are on for this computer.",
};
// Names the same folder as recordScreenDetail, so the two have to change together.
inline constexpr LinuxDesktopText recordScreenVideoDetail {
    u"A video with the meeting's audio in Movies › Tamso Rorev. Off by default; the transcript and notes are kept "
    u"either way.",
    u"A video with the meeting's audio in Videos › Tamso Rorev. Off by default; the transcript and notes are kept "
    u"either way.",
};
// The promise covers "everything else" only, as the notes are written by Tamso's model from the
// transcript.
inline constexpr LinuxDesktopText meetingNotesStayHere {
    u"Meeting notes are written by Tamso's model from the transcript, in the meeting's own language. Everything "
    u"else stays on this Mac until you send it.",
    u"Meeting notes are written by Tamso's model from the transcript, in the meeting's own language. Everything "
    u"else stays on this computer until you send it.",
};

// The size is deduced from the list, so adding a pair needs no count to be changed. The order is
// not that of the declarations, and it matters only for the two update texts, which share an
// original.
inline constexpr std::array all {accessibilityMissing,
                                 shortcutUnavailable,
                                 speechAccessMissing,
                                 accessRevoked,
                                 systemAudioUnavailable,
                                 screenRecordingUnavailable,
                                 meetingDeletedWithRecording,
                                 meetingDeleted,
                                 callOfferDetail,
                                 calendarOfferDetail,
                                 setUpTitle,
                                 shortcutHelp,
                                 moveToInstalledCopy,
                                 accessibilityListHelp,
                                 permissionsHelp,
                                 captureSystemAudioDetail,
                                 keepHistoryDetail,
                                 launchAtLoginDetail,
                                 closeMinimisesDetail,
                                 privateAccessInvitation,
                                 accountLinkedNote,
                                 meetingsSubtitle,
                                 autoDetectDetail,
                                 recordScreenDetail,
                                 calendarDeclined,
                                 desktopCalendarDetail,
                                 nothingRecorded,
                                 privateAccess,
                                 linkedAccountIncludes,
                                 recordScreenVideoDetail,
                                 meetingNotesStayHere,
                                 updatesFromTheMenu,
                                 updatesByPackageManager};

} // namespace LinuxDesktopTexts
