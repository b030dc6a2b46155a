/*
 * Holds the onboarding wording as string views fixed at compile time, so the header, the footer
 * and the pages can draw on one place. Each view points at a literal that lives as long as the
 * program; code that needs a QString calls toString(), as OnboardingSteps and OnboardingFooter do.
 * Some entries take the onLinux wording of an entry in LinuxDesktopTexts, so their text is edited
 * there and not here.
 */
#pragma once

#include "core/LinuxDesktopTexts.h"

#include <QStringView>

// The onboarding window's texts, as the user sees them.
namespace OnboardingTexts {

// Being inline, each constant is one object shared by all the sources that include this header.
inline constexpr QStringView windowTitle = u"Welcome to Tamso Rorev";

// Each page's title and subtitle in the header, by step.
inline constexpr QStringView welcomeTitle = u"The world's most accurate";
inline constexpr QStringView welcomeSubtitle =
    u"Realtime transcription with sub-200 ms streaming, built for Nordic work.";
inline constexpr QStringView macTitle = LinuxDesktopTexts::setUpTitle.onLinux;
// The count is written by hand: the two are the microphone and accessibility entries below.
inline constexpr QStringView macSubtitle = u"Two permissions and one shortcut.";
inline constexpr QStringView accountTitle = u"Keep Tamso Rorev free";
inline constexpr QStringView accountSubtitle =
    u"Your Tamso account connects the app to you and protects the speech service from abuse.";
inline constexpr QStringView tryTitle = u"Try it in your language";
inline constexpr QStringView trySubtitle = u"Pick your language, then say the sentence.";
// OnboardingSteps also falls back to this title for a step that has no case of its own.
inline constexpr QStringView meetingsTitle = u"It sits in your meetings";
inline constexpr QStringView meetingsSubtitle =
    u"Tamso offers to listen when a call starts, and writes the notes afterwards.";

// The footer.
inline constexpr QStringView back = u"Back";
// Not named after its text, because "continue" is a C++ keyword.
inline constexpr QStringView continueOn = u"Continue";
// Shown when the microphone is granted and accessibility is not, so it names what the user goes
// without.
inline constexpr QStringView continueWithoutRealtimeTyping = u"Continue without realtime typing";
inline constexpr QStringView finishSetup = u"Finish setup";

// The permissions page.
inline constexpr QStringView microphone = u"Microphone";
// This tells the user when the microphone is in use, so it has to change along with the code that
// opens it.
inline constexpr QStringView microphoneDetail = u"Used only while Rorev or a meeting recording is running.";
inline constexpr QStringView accessibility = u"Accessibility";
inline constexpr QStringView accessibilityDetail =
    u"Lets Tamso type into the app beneath your cursor - the whole point of realtime.";
inline constexpr QStringView allow = u"Allow";
inline constexpr QStringView allowed = u"Allowed";
// Describes the same situation as continueWithoutRealtimeTyping above; keep the two in agreement.
inline constexpr QStringView withoutAccessibility =
    u"Without Accessibility, Tamso cannot type for you. It will only copy the text to the clipboard after you stop.";
inline constexpr QStringView shortcut = u"Shortcut";
inline constexpr QStringView shortcutHelp = LinuxDesktopTexts::shortcutHelp.onLinux;
inline constexpr QStringView openAccessibilitySettings = u"Open Accessibility settings";
inline constexpr QStringView checkAgain = u"Check again";
inline constexpr QStringView restart = u"Restart Tamso";

// The welcome page.
inline constexpr QStringView listening = u"Listening";
inline constexpr QStringView ready = u"Ready";
inline constexpr QStringView rorev = u"ROREV";
inline constexpr QStringView realTimeTitle = u"Real time means real time";
// The 200 ms figure also stands in welcomeSubtitle, so change both together.
inline constexpr QStringView realTimeDetail =
    u"Words land in the app you are in while you speak - under 200 ms behind your voice.";
inline constexpr QStringView languageTitle = u"Your language, first-class";
// The four languages named and the 56 more make 60; the sum is kept by hand.
inline constexpr QStringView languageDetail =
    u"Danish, Swedish, Norwegian, Finnish and 56 more, with an optional language lock for the tricky ones.";
inline constexpr QStringView meetingsValueTitle = u"It sits in your meetings too";
// The compiler joins the pieces into one string, so each piece but the last must end in its own
// space, or "objections" and "and" would run together.
inline constexpr QStringView meetingsValueDetail =
    u"When a call starts, Tamso offers to listen. Afterwards: who said what, a summary, what was agreed, objections "
    u"and suggestions - in the meeting's own language.";
// OnboardingHeader passes its own literal 1 to the headline of step 0, so a new number here does
// not reach it.
inline constexpr QStringView footnoteNumber = u"1";
inline constexpr QStringView footnote =
    u"One benchmarked alternative reaches 1.21% WER, but it is not realtime: it costs about 8× more and takes about "
    u"4× longer to finalize. Results vary by language, audio and environment.";

// The account page.
inline constexpr QStringView linked = u"Linked";
inline constexpr QStringView linkedIncludes = LinuxDesktopTexts::linkedAccountIncludes.onLinux;
inline constexpr QStringView privateAccess = LinuxDesktopTexts::privateAccess.onLinux;
// The last sentence relies on canContinue() letting the account page be left without a linked
// account.
inline constexpr QStringView invitation =
    u"Tamso Rorev is free. A free Tamso account makes dictation near-unlimited, and it is what meeting notes and "
    u"Tamso Appointments sync run through. You can also try one dictation first and link later.";
inline constexpr QStringView connectAccount = u"Connect Tamso account";
inline constexpr QStringView connecting = u"Connecting…";
inline constexpr QStringView createAccount = u"Create a free account";

// The try-out page.
inline constexpr QStringView yourLanguage = u"Your language";
inline constexpr QStringView yourLanguageDetail =
    u"Sets the recogniser's hint, so the first try - and every transcript after it - is as sharp as it gets.";
inline constexpr QStringView automatic = u"Automatic";
inline constexpr QStringView readThisOutLoud = u"Read this out loud";
inline constexpr QStringView transcriptPlaceholder = u"Your live transcript appears here…";
inline constexpr QStringView startSpeaking = u"Start speaking";
inline constexpr QStringView stopTest = u"Stop test";
inline constexpr QStringView tryOutWorks = u"Your microphone and live transcription are working.";
// "Go back one step" holds only while the account page, step 2, comes directly before the try-out
// page, step 3.
inline constexpr QStringView freeTestUsed =
    u"Your free test has been used. Go back one step and link a free Tamso account to keep going.";
inline constexpr QStringView speechAccessNotConfigured = u"Speech access has not been configured for this build.";

// The meetings page, and its sample prompt.
inline constexpr QStringView sampleTitle = u"A call started in Zoom";
inline constexpr QStringView sampleDetail = LinuxDesktopTexts::callOfferDetail.onLinux;
inline constexpr QStringView samplePrimary = u"Record meeting";
inline constexpr QStringView sampleSecondary = u"Not now";
inline constexpr QStringView offerToRecord = u"Offer to record when a call starts";
// A promise about when recording starts, so it must stay true of the recording code.
inline constexpr QStringView offerToRecordDetail =
    u"Nothing records until you say yes. Afterwards you name the speakers - Tamso already knows which one spoke "
    u"through your microphone.";
inline constexpr QStringView recordScreen = u"Record the screen too";
inline constexpr QStringView recordScreenDetail = LinuxDesktopTexts::recordScreenVideoDetail.onLinux;
inline constexpr QStringView appointmentsSync = u"Sync with Tamso Appointments";
// The two minutes are written out by hand and do not follow any setting.
inline constexpr QStringView appointmentsLinked =
    u"Meetings booked in Tamso are offered for recording two minutes before they start.";
inline constexpr QStringView appointmentsUnlinked =
    u"Link your Tamso account to have booked meetings offered automatically.";
inline constexpr QStringView meetingNotes = LinuxDesktopTexts::meetingNotesStayHere.onLinux;

} // namespace OnboardingTexts
