#pragma once

#include <QStringView>

#include <array>

// A text of the app as first written for macOS, and what it says on a Linux desktop.
struct LinuxDesktopText
{
    QStringView original;
    QStringView onLinux;
};

// The texts that, as first written, send the user to a place or action that exists
// only on macOS, each with a wording that says what to do here. Every other text of
// the app stays exactly as written. The README lists this table.
namespace LinuxDesktopTexts {

inline constexpr LinuxDesktopText accessibilityMissing {
    u"Allow Tamso Rorev in System Settings → Privacy & Security → Accessibility.",
    u"Turn on Accessibility in Tamso Rorev's settings (Settings → Rorev → Enable Accessibility).",
};
inline constexpr LinuxDesktopText shortcutUnavailable {
    u"This shortcut is already used by macOS or another app. Choose another one.",
    u"This shortcut is already used by the desktop or another app. Choose another one.",
};
inline constexpr LinuxDesktopText speechAccessMissing {
    u"Speech access is not configured for this Mac.",
    u"Speech access is not configured for this computer.",
};
inline constexpr LinuxDesktopText accessRevoked {
    u"This Mac's access was revoked. Reconnect your Tamso account in Settings.",
    u"This computer's access was revoked. Reconnect your Tamso account in Settings.",
};

inline constexpr LinuxDesktopText systemAudioUnavailable {
    u"System audio could not start. Allow Screen & System Audio Recording, then try again.",
    u"System audio could not start. Check that the sound server (PulseAudio or PipeWire) is running, then try again.",
};

inline constexpr LinuxDesktopText screenRecordingUnavailable {
    u"Screen recording could not start. Allow Screen & System Audio Recording, then try again.",
    u"Screen recording could not start. Check that the desktop runs on an X display that can be captured, then try "
    u"again.",
};

inline constexpr LinuxDesktopText meetingDeletedWithRecording {
    u"The transcript, notes and the screen recording are removed from this Mac.",
    u"The transcript, notes and the screen recording are removed from this computer.",
};
inline constexpr LinuxDesktopText meetingDeleted {
    u"The transcript and notes are removed from this Mac.",
    u"The transcript and notes are removed from this computer.",
};

inline constexpr std::array all {
    accessibilityMissing,   shortcutUnavailable,        speechAccessMissing,         accessRevoked,
    systemAudioUnavailable, screenRecordingUnavailable, meetingDeletedWithRecording, meetingDeleted};

} // namespace LinuxDesktopTexts
