#pragma once

// Whether this process may read other applications' focused fields and send them
// synthetic keys. Typing and pasting ask first and touch nothing when it says no.
class AccessibilityTrust
{
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isProcessTrusted() const = 0;
};
