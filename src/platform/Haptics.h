#pragma once

#include <QString>

// Tactile feedback for the moments of a dictation, on devices that can give it.
class Haptics
{
public:
    enum class Pattern {
        alignment, // a dictation starts, or its text was delivered
        levelChange, // listening begins
        generic, // something failed
    };

    virtual ~Haptics() = default;

    // Plays the pattern now; silently nothing where the device has no actuator.
    virtual void perform(Pattern pattern) = 0;

    static QString nameOf(Pattern pattern)
    {
        switch (pattern) {
        case Pattern::alignment:
            return QStringLiteral("alignment");
        case Pattern::levelChange:
            return QStringLiteral("levelChange");
        case Pattern::generic:
            return QStringLiteral("generic");
        }
        return {};
    }
};
