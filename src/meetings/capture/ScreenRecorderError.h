#pragma once

#include "platform/TamsoError.h"

#include <QHashFunctions>

// Why a screen recording could not start.
class ScreenRecorderError : public TamsoError
{
public:
    enum Kind {
        NoDisplay,
        WriterFailed,
        Unavailable,
    };

    explicit ScreenRecorderError(Kind kind);

    Kind kind() const { return m_kind; }
    // The text the user sees for each kind.
    static QString descriptionOf(Kind kind);

    friend bool operator==(const ScreenRecorderError& a, const ScreenRecorderError& b) { return a.m_kind == b.m_kind; }
    friend size_t qHash(const ScreenRecorderError& error, size_t seed = 0) noexcept
    {
        return qHash(int(error.m_kind), seed);
    }

private:
    Kind m_kind;
};
