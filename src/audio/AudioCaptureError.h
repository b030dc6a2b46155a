#pragma once

#include "platform/TamsoError.h"

#include <QHashFunctions>

// Why the microphone could not start. The texts matter to the caller: one that
// mentions the microphone offers to switch to another.
class AudioCaptureError : public TamsoError
{
public:
    enum Kind {
        MicrophoneDenied,
        FormatUnavailable,
        SelectedMicrophoneUnavailable,
    };

    explicit AudioCaptureError(Kind kind);

    Kind kind() const { return m_kind; }
    static QString descriptionOf(Kind kind);

    friend bool operator==(const AudioCaptureError& a, const AudioCaptureError& b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

inline size_t qHash(const AudioCaptureError& error, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(error.kind()), seed);
}
