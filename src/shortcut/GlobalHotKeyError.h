#pragma once

#include "platform/TamsoError.h"

// Why the global shortcut could not be registered. Equal when the kinds are.
class GlobalHotKeyError : public TamsoError
{
public:
    enum class Kind {
        // The system or another application holds the shortcut, or it has no key here.
        Unavailable,
        // A lone modifier or a mouse button needs Accessibility access, which is missing.
        NeedsAccessibility,
    };

    explicit GlobalHotKeyError(Kind kind);

    static GlobalHotKeyError unavailable() { return GlobalHotKeyError(Kind::Unavailable); }
    static GlobalHotKeyError needsAccessibility() { return GlobalHotKeyError(Kind::NeedsAccessibility); }

    Kind kind() const { return m_kind; }

    friend bool operator==(const GlobalHotKeyError& a, const GlobalHotKeyError& b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};
