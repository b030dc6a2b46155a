#pragma once

#include <QString>

#include <optional>

// What one realtime recognition session is asked to do.
struct RealtimeTranscriptionOptions
{
    // The language to hint; absent when recognition should detect it.
    std::optional<QString> languageCode;
    // Keep strictly to the hinted language.
    bool languageLock = false;
    // Separate speakers; the rendered transcript then carries speaker labels.
    bool speakerDiarization = false;

    friend bool operator==(const RealtimeTranscriptionOptions&, const RealtimeTranscriptionOptions&) = default;
};
