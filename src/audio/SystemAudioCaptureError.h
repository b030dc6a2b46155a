/*
 * An error defined by its kind alone: text, equality and hash all derive from it.
 */
#pragma once

#include "platform/TamsoError.h"

#include <QHashFunctions>

// Why system audio could not start.
class SystemAudioCaptureError : public TamsoError
{
public:
    enum Kind {
        NoDisplay,
        Unavailable,
    };

    explicit SystemAudioCaptureError(Kind kind);

    Kind kind() const { return m_kind; }
    static QString descriptionOf(Kind kind);

    friend bool operator==(const SystemAudioCaptureError& a, const SystemAudioCaptureError& b)
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

// Hashes the same field that operator== compares, so equal errors get equal hashes under one seed,
// as QHash requires.
inline size_t qHash(const SystemAudioCaptureError& error, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(error.kind()), seed);
}
