#pragma once

#include <functional>

// What the recording panel's buttons ask of the dictation, which sits above
// the panel and hands these in.
struct OverlayActions
{
    // Whether a paste into another application owns the clipboard now.
    std::function<bool()> isPasteInFlight;
    // Copies the whole transcript so far; whether it was copied.
    std::function<bool()> copyTranscript;
    // Starts again with the microphone chosen in the panel.
    std::function<void()> retryWithSelectedMicrophone;
    // Closes the microphone offer and the panel.
    std::function<void()> dismiss;
};
