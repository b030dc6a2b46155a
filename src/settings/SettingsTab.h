#pragma once

// The tabs of the settings window.
enum class SettingsTab {
    Dictation,
    Meetings,
    Capture,
    Account,
};
