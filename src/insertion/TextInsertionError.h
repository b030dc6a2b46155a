#pragma once

#include "platform/TamsoError.h"

// Why text could not be put into the target application. Equal by case.
class TextInsertionError : public TamsoError
{
public:
    enum Case {
        accessibilityMissing,
        targetUnavailable,
        pasteFailed,
    };

    explicit TextInsertionError(Case kind);

    Case kind() const { return m_kind; }

    friend bool operator==(const TextInsertionError& a, const TextInsertionError& b) { return a.m_kind == b.m_kind; }

private:
    Case m_kind;
};
